/*
 * Reads the input to its end through one reused block and drops the bytes, so only the input's run
 * needs ending.
 */
#include "pipeline/discard_out.h"

TDiscardOut::~TDiscardOut() {
    TerminateWorker();
}

void TDiscardOut::OpenDestination(bool& Created) {
    Created = false;
}

void TDiscardOut::UndoStart() {
    EndInputRun();
}

bool TDiscardOut::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    if (Abort)
        return false;
    return ReadInput(FBlock.data(), static_cast<int32_t>(FBlock.size())) > 0;
}

void TDiscardOut::CloseOutput() {
    EndInputRun();
}

/*
 * Runs the pull cycle shared by converters: ReadData gathers a chunk from the input, has the
 * subclass convert it, and hands out the result over as many calls as it takes. BeginReading must
 * come first; it starts the input before this converter, and EndReading ends them in the same
 * order. BufferStart and BufferEnd are 1-based, inclusive bounds of the output not yet handed out.
 */
#include "pipeline/audio_converter.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cstring>

void TAudioConverter::SetInput(TAudioInput* Value) {
    // A converter reading itself would recurse without end.
    if (Value == this)
        return;
    FInput.Replace(Value, Busy());
}

void TAudioConverter::UnlockChain() {
    FInput.SwapLock().ForceFree();
    if (TAudioInput* next = Input())
        next->UnlockChain();
}

void TAudioConverter::Notification(TComponent* AComponent, TOperation Operation) {
    // Drops the link to an input that is going away, so that no dangling pointer stays behind.
    if (Operation == opRemove && AComponent == Input())
        SetInput(nullptr);
    TAudioInput::Notification(AComponent, Operation);
}

TAudioInput& TAudioConverter::RequireInput() const {
    TAudioInput* input = Input();
    if (input == nullptr)
        throw EAudioException("Input not assigned");
    return *input;
}

void TAudioConverter::BeginReading() {
    TAudioInput& input = RequireInput();
    // Stands outside the try: if the input cannot start, nothing here has changed yet.
    input.BeginReading();
    FBusy = true;
    FPosition = 0;
    // Bounds of 1 and 0 mean an empty buffer, which makes the first ReadData fetch a chunk.
    BufferStart = 1;
    BufferEnd = 0;
    FInput.SwapLock().ForceFree();
    EndOfInput = false;
    try {
        PrepareConversion();
    } catch (...) {
        input.ResetInput();
        FBusy = false;
        throw;
    }
}

void TAudioConverter::EndReading() {
    TAudioInput* input = Input();
    try {
        if (input != nullptr)
            input->EndReading();
    } catch (...) {
        // The conversion is released even when the input fails to end.
        ReleaseConversion();
        FBusy = false;
        throw;
    }
    ReleaseConversion();
    FBusy = false;
}

int32_t TAudioConverter::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    if (!Busy())
        throw EAudioException("The Stream is not opened");
    if (BufferEnd < BufferStart) {
        if (EndOfInput)
            return 0;
        BufferStart = 1;
        uint8_t* chunk = ChunkBuffer();
        const int32_t chunkSize = ChunkSize();
        int32_t n = FInput.Read(chunk, chunkSize);
        if (n == 0)
            return 0;
        int32_t total = n;
        // Short reads are joined until the chunk is full or the input gives 0. With a chunk of
        // 4096, reads of 3000 and 0 convert 3000 bytes and mark the end.
        while (n != 0 && total < chunkSize) {
            n = FInput.Read(chunk + total, chunkSize - total);
            total += n;
        }
        if (n == 0)
            EndOfInput = true;
        BufferEnd = Convert(total);
    }
    // With 1000 bytes converted and a BufferSize of 600, one call gives 600 and the next 400.
    const int32_t count = std::min(BufferEnd - BufferStart + 1, BufferSize);
    if (count <= 0)
        return 0;
    std::memcpy(Buffer, OutputBuffer() + (BufferStart - 1), static_cast<size_t>(count));
    BufferStart += count;
    // Position scales the input's progress to this converter's Size; an input of unknown or empty size
    // gives 0 rather than a division by zero.
    const TInputLink::TProgress input = FInput.Progress();
    if (input.Size > 0)
        FPosition = RoundHalfEven(static_cast<double>(Size()) / static_cast<double>(input.Size) *
                                  static_cast<double>(input.Position));
    else
        FPosition = 0;
    return count;
}

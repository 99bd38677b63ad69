/*
 * Drives pipeline tests with a source of computed bytes, a converter that adds just a chunk
 * buffer, and an output that collects what it pulls. The output's PrepareOutput starts its input's
 * reading, WriteNextChunk pulls through ReadInput until a read gives 0, and CloseOutput ends the
 * input's reading. Atomic counters let a test watch these steps, and FLock guards the collected
 * bytes.
 */
#include "support/pipeline_doubles.h"

#include "platform/main_thread.h"

#include <algorithm>
#include <thread>

bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Bound) {
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    while (!Condition()) {
        // The condition gets one last check after the deadline, so one that came true during the
        // final wait still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return Condition();
        MainThread::ProcessMessages();
        MainThread::WaitForMessages(std::chrono::milliseconds(1));
    }
    return true;
}

TPatternSource::TPatternSource(TComponent* AOwner, int64_t ATotalBytes, int32_t APieceSize)
    : TAudioInput(AOwner), TotalBytes(ATotalBytes), PieceSize(APieceSize) {}

int32_t TPatternSource::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    // Raised before the hold loop, so a test can wait for InRead, act while the read hangs, and
    // then clear HoldReads to let it go on.
    InRead = true;
    while (HoldReads)
        std::this_thread::yield();
    // Counted from 1 and before the failure test, so a failing read is counted too but leaves
    // Buffer and FPosition untouched.
    const int32_t read = ++Reads;
    InRead = false;
    if (FailOnRead != 0 && read == FailOnRead)
        throw EAudioException("read failed");
    const auto n = static_cast<int32_t>(std::min<int64_t>({BufferSize, PieceSize, TotalBytes - Position()}));
    if (n <= 0)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        Buffer[i] = PatternByte(Position() + i);
    // From position 0 with n 100 and SkipPerRead 500 the next read starts at 600; the cap keeps a
    // skip from passing the end.
    FPosition = std::min(Position() + n + SkipPerRead, TotalBytes);
    return n;
}

void TPatternSource::BeginReading() {
    ++Begins;
    FPosition = 0;
    FSize = UnknownSize ? -1 : TotalBytes;
    FBusy = true;
}

void TPatternSource::EndReading() {
    ++Ends;
    FBusy = false;
}

TPassConverter::TPassConverter(TComponent* AOwner, int32_t ChunkBytes)
    : TAudioConverter(AOwner), FBuffer(static_cast<size_t>(ChunkBytes)) {}

TRecordingOutput::TRecordingOutput(TComponent* AOwner, int32_t ReadBytes)
    : TAudioOutput(AOwner), FChunk(static_cast<size_t>(ReadBytes)) {}

TRecordingOutput::~TRecordingOutput() {
    // Called before the members are destroyed, because the overrides below use FChunk, FLock and
    // FWritten.
    TerminateWorker();
}

std::vector<uint8_t> TRecordingOutput::Written() const {
    std::lock_guard lock(FLock);
    return FWritten;
}

bool TRecordingOutput::WriteNextChunk(bool Abort) {
    ++Passes;
    if (!FActive)
        return true;
    if (Abort)
        return false;
    const int32_t n = ReadInput(FChunk.data(), static_cast<int32_t>(FChunk.size()));
    if (n == 0)
        return false;
    // Locked after the read, so that Written does not have to wait while the input delivers.
    std::lock_guard lock(FLock);
    FWritten.insert(FWritten.end(), FChunk.begin(), FChunk.begin() + n);
    return true;
}

void TRecordingOutput::CloseOutput() {
    ++Closes;
    if (Input() != nullptr)
        Input()->EndReading();
}

void TRecordingOutput::PrepareOutput() {
    ++Prepares;
    // Thrown before BeginReading, so a refused start leaves the input unopened and the earlier
    // bytes in place.
    if (FailPrepare)
        throw EAudioException("cannot prepare");
    Input()->BeginReading();
    std::lock_guard lock(FLock);
    FWritten.clear();
}

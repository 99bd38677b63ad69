/*
 * Opens, reads, seeks and closes a source whose decoding a subclass supplies. Openings are
 * counted: the first starts the decoder and the last close stops it. A failed opening leaves the
 * count at 0 and its reason in FOpenFailure, which BeginReading raises. FillBuffer offers decoded
 * bytes through SetPending, and ReadData copies them out piecemeal.
 */
#include "codecs/codec_file_in.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

void TCodecFileIn::ForgetParameters() {
    FileBitsPerSample = 0;
    FileChannels = 0;
    FileSampleRate = 0;
    TotalSamples = 0;
    FSize = 0;
}

std::string TCodecFileIn::SourceText() const {
    return StreamAssigned() ? std::string("The ") + FKind + " stream" : "The file \"" + FileName() + "\"";
}

void TCodecFileIn::OpenSource() {
    // A nested opening only raises the count, so the decoder keeps its position and pending bytes.
    if (OpenCount != 0) {
        ++OpenCount;
        return;
    }
    EndOfFile = false;
    FCallbackError = nullptr;
    SetPending(nullptr, 0);
    ForgetParameters();
    try {
        CheckLibraries();
    } catch (const EAudioException& E) {
        FOpenFailure = E.Message();
        return;
    }
    if (StreamAssigned()) {
        FSource = FStream;
    } else {
        try {
            FFile = std::make_unique<TFileStream>(FileName(), fmOpenRead | fmShareDenyWrite);
        } catch (const EStreamError& E) {
            FOpenFailure = E.Message();
            return;
        }
        FSource = FFile.get();
    }
    const std::string refusal = StartDecoder();
    // CloseSource would release nothing while the count is 0, so a refusal is undone here, the
    // decoder before the stream it reads.
    if (!refusal.empty()) {
        StopDecoder();
        ReleaseStream();
        FOpenFailure = SourceText() + " " + refusal;
        ForgetParameters();
        return;
    }
    ++OpenCount;
}

void TCodecFileIn::ReleaseStream() {
    if (FFile)
        FFile.reset();
    else if (FSource != nullptr)
        FSource->SetPosition(0);
    FSource = nullptr;
}

void TCodecFileIn::CloseSource() {
    // Pending bytes are dropped first because they may lie in memory that StopDecoder frees.
    if (OpenCount == 1) {
        SetPending(nullptr, 0);
        StopDecoder();
        ReleaseStream();
    }
    if (OpenCount > 0)
        --OpenCount;
}

void TCodecFileIn::SeekToSample(int64_t Frame) {
    // On an open source this moves the count from 1 to 2 and CloseSource moves it back, so the new
    // position lasts.
    OpenSource();
    if (OpenCount == 0)
        return;
    EndOfFile = false;
    SetPending(nullptr, 0);
    const bool sought = SeekDecoder(Frame);
    // Closing before either raise keeps the count balanced when the seek fails.
    CloseSource();
    RaiseCallbackError();
    if (!sought)
        throw EAudioException(SourceText() + " cannot be positioned at sample " + std::to_string(Frame));
}

void TCodecFileIn::BeginReading() {
    std::lock_guard lock(FOpenLock);
    FDamagedFrames = 0;
    TAudioFileIn::BeginReading();
    if (OpenCount == 0) {
        FBusy = false;
        throw EAudioException(FOpenFailure);
    }
}

int32_t TCodecFileIn::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    if (!Busy())
        throw EAudioException("The Stream is not opened");
    if (FPendingBytes == 0) {
        if (!EndOfFile)
            FillBuffer();
        // Restart only once the last bytes have been handed out, so no pass loses its tail.
        if (FPendingBytes == 0 && EndOfFile && Loop()) {
            // BeginReading locks FOpenLock again on this thread, so the mutex has to be recursive.
            std::lock_guard lock(FOpenLock);
            EndReading();
            BeginReading();
            // Seeking to the range's start may have decoded its first samples already.
            if (FPendingBytes == 0 && !EndOfFile)
                FillBuffer();
        }
    }
    // With 1000 bytes pending and room for 4096, 1000 go out; the next call decodes more. A
    // negative BufferSize counts as 0.
    const size_t count = std::min(FPendingBytes, static_cast<size_t>(std::max(BufferSize, 0)));
    if (count == 0)
        return 0;
    std::memcpy(Buffer, FPending, count);
    FPending += count;
    FPendingBytes -= count;
    FPosition.fetch_add(static_cast<int64_t>(count), std::memory_order_relaxed);
    return static_cast<int32_t>(count);
}

void TCodecFileIn::CheckEndedAtSize(int64_t Position, int64_t Size) const {
    // Lost frames or a cut file: the header promised more than the data gave.
    if (Size < 0 || Position >= Size)
        return;
    // 16-bit stereo gives 4 bytes a frame, so Position 400000 of Size 800000 reads as 100000 of
    // 200000 samples when StartSample is 0.
    const int64_t frameBytes = std::max(FileBitsPerSample / 8, 1) * int64_t{FileChannels};
    throw EAudioException(SourceText() + " ends after " +
                          std::to_string(StartSample() + Position / frameBytes) + " of its " +
                          std::to_string(StartSample() + Size / frameBytes) + " samples");
}

void TCodecFileIn::RaiseCallbackError() {
    // The exchange empties FCallbackError before the throw, so one error is not raised twice.
    if (FCallbackError)
        std::rethrow_exception(std::exchange(FCallbackError, nullptr));
}

std::string TCodecFileIn::CallbackRefusal() {
    try {
        RaiseCallbackError();
    } catch (const std::exception& E) {
        return std::string("could not be read: ") + E.what();
    }
    return {};
}

int32_t TCodecFileIn::ReadSource(void* Buffer, size_t Bytes) {
    // Larger requests are cut to 2147483647 bytes, as the narrowing could otherwise turn them
    // negative.
    return FSource->Read(Buffer,
                         static_cast<int32_t>(std::min<size_t>(Bytes, std::numeric_limits<int32_t>::max())));
}

int64_t TCodecFileIn::SeekSource(int64_t Offset, int Whence) noexcept {
    if (FSource == nullptr || Whence < SEEK_SET || Whence > SEEK_END)
        return -1;
    const TSeekOrigin origin = Whence == SEEK_SET   ? TSeekOrigin::soBeginning
                               : Whence == SEEK_CUR ? TSeekOrigin::soCurrent
                                                    : TSeekOrigin::soEnd;
    // An exception leaving this noexcept function would end the program, so it becomes -1, as does
    // every negative result.
    try {
        return std::max<int64_t>(FSource->Seek(Offset, origin), -1);
    } catch (...) {
        return -1;
    }
}

int64_t TCodecFileIn::TellSource() noexcept {
    try {
        return FSource == nullptr ? -1 : FSource->Position();
    } catch (...) {
        return -1;
    }
}

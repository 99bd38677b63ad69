// TCodecFileIn: the base of the sources decoded by a codec library (FLAC, Opus, Ogg Vorbis, FFmpeg): the
// opening of the stream they read, its refusal and release, seeking, the start of a run, the handing out of
// what they decode, and the stream access their library callbacks make.
#pragma once

#include "pipeline/audio_input.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class TCodecFileIn : public TAudioFileIn {
public:
    // Kind names the stream in messages about an assigned stream ("The <Kind> stream ...").
    TCodecFileIn(TComponent* AOwner, const char* Kind) : TAudioFileIn(AOwner), FKind(Kind) {}

    // Raises EAudioException with the reason when the source cannot be opened, so a run over it fails.
    void BeginReading() override;
    // Hands out what the source decoded, decoding more once it has all gone out; a looping run starts
    // again at the end of the data.
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;

    // Damaged frames or packets the decoder skipped in the current or last run, going on behind them.
    int64_t DamagedFrames() const noexcept { return FDamagedFrames.load(std::memory_order_relaxed); }
    // The current or last run handed out audio: a source whose header announced audio and that delivered
    // none could not be decoded.
    bool DeliveredAudio() const noexcept { return Position() > 0; }

protected:
    // A source that cannot be opened or that the decoder refuses is not counted as open and reports 0 for
    // every parameter.
    void OpenSource() override;
    void CloseSource() override;
    // Raises EAudioException when the stream cannot be positioned there.
    void SeekToSample(int64_t Frame) override;

    // Raises EAudioException when a library the source needs is missing; the opening fails with its message.
    virtual void CheckLibraries() {}
    // Opens the decoder over FSource and fills in the parameters; the reason when the stream is refused,
    // empty when it is open.
    virtual std::string StartDecoder() = 0;
    // Frees what StartDecoder made, also after a refusal; the stream is given back here, not by the decoder.
    virtual void StopDecoder() = 0;
    // Positions the decoder at the frame; false when it cannot.
    virtual bool SeekDecoder(int64_t Frame) = 0;
    // Decodes until SetPending has been given bytes or the data has ended (EndOfFile).
    virtual void FillBuffer() = 0;
    virtual void ForgetParameters();

    // "The file "<name>"" or "The <Kind> stream", to begin a message with.
    std::string SourceText() const;
    // Raises, when the data ended at Position before the Size its header gave, that it holds fewer samples.
    void CheckEndedAtSize(int64_t Position, int64_t Size) const;
    // Raises what a callback caught, after the library call it interrupted has returned.
    void RaiseCallbackError();
    // The refusal for what a callback caught while the decoder started; empty when it caught nothing.
    std::string CallbackRefusal();

    // The Bytes from Data on are the next to hand out. They stay where they are until they have gone out
    // or the source is opened or positioned anew.
    void SetPending(const uint8_t* Data, size_t Bytes) noexcept {
        FPending = Data;
        FPendingBytes = Bytes;
    }
    size_t PendingBytes() const noexcept { return FPendingBytes; }
    // Keeps the first Bytes of them only.
    void CutPending(size_t Bytes) noexcept { FPendingBytes = std::min(FPendingBytes, Bytes); }

    // Counts one damaged frame or packet skipped.
    void CountDamage() noexcept { FDamagedFrames.fetch_add(1, std::memory_order_relaxed); }

    // The library callbacks' access to FSource. Reads at most Bytes (may raise).
    int32_t ReadSource(void* Buffer, size_t Bytes);
    // Whence as for fseek; the new position, or -1 when it cannot be reached.
    int64_t SeekSource(int64_t Offset, int Whence) noexcept;
    // -1 when the position cannot be told.
    int64_t TellSource() noexcept;

    bool EndOfFile = false;
    // The stream this opening reads: the assigned one, or FFile.
    TStream* FSource = nullptr;
    // Why the last opening failed, for BeginReading to report.
    std::string FOpenFailure;
    // An exception a callback caught: none may cross the library's C frames.
    std::exception_ptr FCallbackError;

private:
    // A file opened here is closed; an assigned stream is rewound for the next opening.
    void ReleaseStream();

    const char* FKind;
    const uint8_t* FPending = nullptr;
    size_t FPendingBytes = 0;
    // Written by the thread that runs the chain, read by the application once the run has ended.
    std::atomic<int64_t> FDamagedFrames{0};
    std::unique_ptr<TStream> FFile;
};

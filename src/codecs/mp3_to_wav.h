// TMP3ToWav, the decoder of a whole MP3 file (or stream) into a 16-bit PCM WAV file or stream, and
// TMADThread, the thread that runs one decode through libmad, reading the input piece by piece.
#pragma once

#include "codecs/bindings/mad_fixed.h"
#include "codecs/rate_change.h"
#include "fileinfo/wave_header.h"
#include "platform/component.h"
#include "platform/streams.h"
#include "platform/thread.h"

#include <mad.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TMP3ToWav;

// Both run on the decoding thread.
using TMADProgressEvent = std::function<void(TComponent* Sender)>;
using TMADDoneEvent = std::function<void(TComponent* Sender, bool Success)>;

inline constexpr int32_t WavHeaderSize = 44;

// The data size of a decode estimated from its first frame and the file size, as a 64-bit count (hours of
// audio pass 2^31 bytes); 0 when the frame gives no usable estimate (free format).
int64_t EstimateWavDataSize(int32_t Bitrate, int32_t SampleRate, int32_t Channels, int64_t InputSize);

// One decode. Its work has ended when the thread has finished (Finished()); Terminate() asks it to stop at
// the next frame.
class TMADThread : public TThread {
public:
    TMADThread(TMP3ToWav* AOwner, TStream* AOutput, TStream* AInput);
    // Asks a running decode to stop and waits for it.
    ~TMADThread() override;

    int32_t Progress() const noexcept { return FProgress.load(std::memory_order_relaxed); }
    // The message of the error that ended the decode early; empty when it ran to its end. Read it once the
    // thread has finished.
    const std::string& ErrorText() const noexcept { return FErrorText; }
    // Damaged frames skipped so far.
    int64_t DamagedFrames() const noexcept { return FDamagedFrames.load(std::memory_order_relaxed); }

    TMADProgressEvent OnProgress;
    TMADDoneEvent OnDone;
    std::function<void()> CloseStreams;

protected:
    void Execute() override;

private:
    static mad_flow InputCallback(void* Data, mad_stream* Stream);
    static mad_flow HeaderCallback(void* Data, const mad_header* Header);
    static mad_flow OutputCallback(void* Data, const mad_header* Header, mad_pcm* Pcm);
    static mad_flow ErrorCallback(void* Data, mad_stream* Stream, mad_frame* Frame);

    void Decode();
    // Finds where the stream's first real frame starts, past a leading tag and junk.
    void FindStreamStart();
    // The next piece of the input behind what libmad has not used yet; false after the last one.
    bool FeedInput(mad_stream& Stream);
    void WriteHeader(const mad_header& Header, const mad_pcm& Pcm);
    void WriteFrame(const mad_pcm& Pcm);
    void ReportProgress();
    // Rewrites the header's sizes with what was decoded and cuts a memory output to it.
    void CompleteHeader();
    mad_flow Continue() const { return Terminated() ? MAD_FLOW_STOP : MAD_FLOW_CONTINUE; }

    std::atomic<int32_t> FProgress{0};
    std::atomic<int64_t> FDamagedFrames{0};
    TMP3ToWav* const Owner;
    mad_decoder Decoder{};
    TStream* const InputStream;
    TStream* const OutputStream;
    bool HeaderWritten = false;
    int32_t SampleRate = 0;
    int32_t Channels = 0;
    int32_t Bitrate = 0;
    bool FSuccess = false;
    // A piece of the input; the last one is followed by MAD_BUFFER_GUARD zero bytes, without which libmad
    // drops the last frame.
    std::unique_ptr<unsigned char[]> InputBuffer;
    int64_t InputSize = 0;
    // Where the stream's first real frame starts, past a leading tag and junk.
    int64_t StreamStart = 0;
    // The input offset of InputBuffer's first byte, and of the next byte to read.
    int64_t BufferOffset = 0;
    int64_t ReadOffset = 0;
    bool InputFed = false;
    // From the LAME tag: the decoded frames (per channel) that are not part of the stream at its start and
    // at its end, and the exact length (-1 when not given).
    int64_t FramesToSkip = 0;
    int64_t FramesToCut = 0;
    int64_t ExactFrames = -1;
    std::optional<TWaveHeaderWriter> WavHeader;
    // 0 when the first frame gives no usable estimate; progress then follows the input instead.
    int64_t EstimatedDataSize = 0;
    int64_t HeaderPosition = 0;
    int64_t BytesWritten = 0; // header included, counted from HeaderPosition
    std::array<uint8_t, size_t{1152} * 2 * 2> FrameBuffer{};
    // Frames of another rate than the first, on their way to the first rate; made at the first such frame.
    std::unique_ptr<TRateChange> FRateChange;
    // An error raised inside a callback, carried past libmad and raised again once the decoder returns.
    std::exception_ptr CallbackError;
    std::string FErrorText;
};

class TMP3ToWav : public TComponent {
public:
    // Raises Exception "MADLib.dll library could not be loaded." when libmad is missing.
    explicit TMP3ToWav(TComponent* AOwner);
    ~TMP3ToWav() override;

    const std::string& InputFile() const noexcept { return FInputFile; }
    void SetInputFile(const std::string& Value) { FInputFile = Value; }
    const std::string& OutputFile() const noexcept { return FOutputFile; }
    void SetOutputFile(const std::string& Value) { FOutputFile = Value; }

    // The stream (the caller's) receives the WAV data instead of OutputFile; nothing returns to the file.
    void AssignOutputStream(TStream* AStream);
    // The stream (the caller's, read from its start) is decoded instead of InputFile; nothing (null)
    // returns to the file.
    void AssignInputStream(TStream* AStream);
    // Opens the files and starts a decode on its own thread; raises when busy or without input or output.
    void StartDecoding();
    // Asks the decode to stop after its current frame; returns at once.
    void StopDecoding();
    bool IsDecoding() const;
    // The percentage of the running decode, or of the last one when none runs.
    int32_t Progress() const;
    // Why the last decode ended early (a write that failed, an input that could not be read); empty when it
    // ran to its end, is still running or none ran.
    std::string DecodeError() const;
    // Damaged frames the running or last decode skipped; a decode that delivered nothing ends with OnDone's
    // Success false.
    int64_t DamagedFrames() const;
    // Frees the streams the component opened; called by the decoding thread when it is done with them.
    void CloseStreams();

    TMADDoneEvent OnDone;
    TMADProgressEvent OnProgress;

private:
    std::unique_ptr<TMADThread> FThread;
    TStream* FAssignedStream = nullptr;
    TStream* FAssignedInput = nullptr;
    std::unique_ptr<TFileStream> FInputStream;
    std::unique_ptr<TFileStream> FOutputFileStream;
    std::string FInputFile;
    std::string FOutputFile;
};

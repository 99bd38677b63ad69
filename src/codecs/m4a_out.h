// TM4AOut: AAC-LC in an MP4 audio (.m4a) file, with FFmpeg's own AAC encoder and libavformat's MP4 muxer:
// bitrate 32 to 320 kbit/s for all channels together, one to eight channels, the rates the encoder takes;
// the encoder's delay is kept in the file's edit list, so decoders give back the exact length. Written into
// a file or a caller's seekable stream.
#pragma once

#include "codecs/bindings/avcodec_library.h"
#include "codecs/ffmpeg_stream_io.h"
#include "pipeline/audio_output.h"

#include <array>
#include <cstdint>
#include <memory>

class TM4AOut : public TAudioFileOut {
public:
    explicit TM4AOut(TComponent* AOwner);
    ~TM4AOut() override;

    // kbit/s, 32 to 320; other values are ignored. Default 192.
    int32_t Bitrate() const noexcept { return FBitrate; }
    void SetBitrate(int32_t Value);

    // 16-bit samples in one to eight channels at the rates FFmpeg's AAC encoder lists (8000, 11025, ...
    // 96000 Hz); without FFmpeg's libraries no rate is refused here, the run's start saying what is missing.
    TAcceptedInput AcceptedInput() const override;

protected:
    // Input that AcceptedInput refuses, or channels without a layout the encoder takes, is refused before
    // a file is made.
    void CheckSetup() override;
    void CheckInput(TAudioInput& Input) override;
    void ConfigureRun(TAudioInput& Input) override;
    void UndoStart() override;
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;

private:
    void SetUpEncoder(TAudioInput& Input);
    // The frames at PcmBlock's start into the encoder's frames, each full one encoded.
    void EncodeBlock(int32_t Frames);
    // Encodes the first Samples of FFrame (null: flushes the encoder) and writes the packets it gives.
    void Encode(int32_t Samples);
    // Raises what the destination raised, else the library's error, when Result is an error.
    void Check(int Result, const char* Doing);
    void ReleaseRun();

    static constexpr int32_t PcmBlockSize = 65536;

    std::array<uint8_t, PcmBlockSize> PcmBlock;
    int32_t FBitrate = 192;
    bool EndOfStream = false;

    const AVCodec* FCodec = nullptr;
    std::unique_ptr<TFFmpegStreamIO> FIO;
    AVFormatContext* FMuxer = nullptr;
    AVCodecContext* FEncoder = nullptr;
    AVStream* FStream = nullptr;
    AVFrame* FFrame = nullptr;
    AVPacket* FPacket = nullptr;
    // Samples per channel already in FFrame, and the position of its first one.
    int32_t FFill = 0;
    int64_t FNextPts = 0;
    int32_t FChannels = 0;
};

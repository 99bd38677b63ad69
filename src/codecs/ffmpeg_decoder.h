// TFFmpegDecoder: the first audio stream of whatever libavformat reads from a stream, with libavcodec's
// decoder for it open: its parameters, its stated length, the refusal of a stream this program cannot
// decode, and the decoding frame by frame with damaged packets skipped and counted.
#pragma once

#include "codecs/bindings/avcodec_library.h"
#include "codecs/ffmpeg_stream_io.h"
#include "platform/streams.h"

#include <cstdint>
#include <string>

class TFFmpegDecoder {
public:
    // Opens the stream from its current position; Refusal() says why when it cannot be decoded. Raises
    // EAudioException only when FFmpeg runs out of memory. With more than one of FrameThreads, codecs that
    // can (ALAC, WavPack, FLAC, ...) decode several frames at once on that many of FFmpeg's own threads, as
    // the ffmpeg program does: worth it for a whole run, not for a look at the parameters.
    explicit TFFmpegDecoder(TStream& Source, int32_t FrameThreads = 1);
    ~TFFmpegDecoder();
    TFFmpegDecoder(const TFFmpegDecoder&) = delete;
    TFFmpegDecoder& operator=(const TFFmpegDecoder&) = delete;

    // Empty when the decoder is open; else the reason, to follow "The file "<name>"".
    const std::string& Refusal() const noexcept { return FRefusal; }

    int32_t Channels() const noexcept { return FChannels; }
    int32_t SampleRate() const noexcept { return FSampleRate; }
    // The speaker positions as a WAV channel mask, 0 when FFmpeg gives none the WAV format can hold.
    uint32_t ChannelMask() const noexcept { return FChannelMask; }
    // Sample frames the container states, -1 when it states none.
    int64_t StatedFrames() const noexcept { return FStatedFrames; }
    // True when the stated length is the presentation's own, to which the decoded audio is cut: an MP4
    // edit list or a Musepack stream header leaves out the encoder's padding after the last sample.
    bool LengthBinding() const noexcept { return FLengthBinding; }
    // True when the stated length is only FFmpeg's guess from the bitrate.
    bool LengthGuessed() const noexcept { return FLengthGuessed; }
    // Significant bits of each sample where the codec tells them (a 24-bit ALAC stream in 32-bit
    // samples), else 0.
    int32_t RawSampleBits() const noexcept { return FCodec != nullptr ? FCodec->bits_per_raw_sample : 0; }
    // Bits per second of the stream, else of the whole file; 0 when neither is known.
    int64_t BitRate() const noexcept;
    // FFmpeg's names of the codec ("aac") and of the container ("mov,mp4,m4a,3gp,3g2,mj2").
    std::string CodecName() const;
    std::string FormatName() const;

    // The next decoded frame, valid until the next call; null when the data has ended or GaveUp. Raises
    // what the stream raised.
    const AVFrame* NextFrame();
    // True when the decoder refused so many packets in a row that the rest counts as beyond decoding.
    bool GaveUp() const noexcept { return FGaveUp; }
    // Packets the decoder refused as damaged since the opening; their audio is left out.
    int32_t DamagedPackets() const noexcept { return static_cast<int32_t>(FDamaged); }

private:
    void Open(int32_t FrameThreads);
    void Release() noexcept;
    // The length a Musepack SV8 stream header states, which FFmpeg rounds down to whole blocks.
    void TakeMusepackLength();

    TStream& FSource;
    const int64_t FStart;
    TFFmpegStreamIO FIO;
    AVFormatContext* FFormat = nullptr;
    AVCodecContext* FCodec = nullptr;
    AVPacket* FPacket = nullptr;
    AVFrame* FFrame = nullptr;
    int FStreamIndex = -1;
    std::string FRefusal;
    int32_t FChannels = 0;
    int32_t FSampleRate = 0;
    uint32_t FChannelMask = 0;
    int64_t FStatedFrames = -1;
    int64_t FMusepackBitRate = 0;
    bool FLengthGuessed = false;
    bool FLengthBinding = false;
    bool FFlushed = false;
    bool FGaveUp = false;
    int64_t FDamaged = 0;
    // Decoding runs on FFmpeg's frame threads; the packets the decoder took, refused, and the frames it gave.
    bool FFrameThreads = false;
    int64_t FSentPackets = 0;
    int64_t FRefusedPackets = 0;
    int64_t FDecodedFrames = 0;
};

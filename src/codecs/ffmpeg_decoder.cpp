#include "codecs/ffmpeg_decoder.h"

#include "codecs/bindings/avutil_library.h"
#include "fileinfo/musepack_header.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

constexpr int32_t MaxChannels = 8;
// The WAV channel mask's speakers; FFmpeg's native order uses the same bits for them.
constexpr uint64_t WavSpeakers = 0x3FFFF;
// Errors in a row after which the data counts as beyond decoding.
constexpr int32_t MaxErrorsInARow = 1000;

bool ReadsSampleFormat(AVSampleFormat Format) {
    switch (Format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
    case AV_SAMPLE_FMT_NONE: // told by the first frame
        return true;
    default:
        return false;
    }
}

} // namespace

TFFmpegDecoder::TFFmpegDecoder(TStream& Source, int32_t FrameThreads)
    : FSource(Source), FStart(Source.Position()), FIO(Source, TFFmpegStreamIO::ioRead) {
    FPacket = LibAVCodec::av_packet_alloc();
    FFrame = LibAVUtil::av_frame_alloc();
    FFormat = LibAVFormat::avformat_alloc_context();
    if (FPacket == nullptr || FFrame == nullptr || FFormat == nullptr) {
        Release();
        throw EAudioException("FFmpeg's decoder cannot be made: out of memory");
    }
    FFormat->pb = FIO.Context();
    FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    try {
        Open(FrameThreads);
    } catch (const std::exception& E) {
        FRefusal = std::string("could not be read: ") + E.what();
    }
    if (!FRefusal.empty()) {
        FChannels = 0;
        FSampleRate = 0;
        FStatedFrames = -1;
    }
}

TFFmpegDecoder::~TFFmpegDecoder() {
    Release();
}

void TFFmpegDecoder::Release() noexcept {
    LibAVCodec::avcodec_free_context(&FCodec);
    // A failed opening has freed the context already and set the pointer to null.
    LibAVFormat::avformat_close_input(&FFormat);
    LibAVUtil::av_frame_free(&FFrame);
    LibAVCodec::av_packet_free(&FPacket);
}

void TFFmpegDecoder::Open(int32_t FrameThreads) {
    int result = LibAVFormat::avformat_open_input(&FFormat, nullptr, nullptr, nullptr);
    FIO.RaiseCaught();
    if (result < 0) {
        FRefusal = result == AVERROR_INVALIDDATA ? "is not in a format FFmpeg reads"
                                                 : "cannot be read: " + FFmpegErrorText(result);
        return;
    }
    for (unsigned i = 0; i < FFormat->nb_streams; ++i) {
        AVStream* stream = FFormat->streams[i];
        const bool audio = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && FStreamIndex < 0;
        if (audio)
            FStreamIndex = static_cast<int>(i);
        // The other streams are not even read apart.
        stream->discard = audio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    // Formats without a header (ADTS, AC-3, MPEG audio) tell their parameters from their first frames.
    result = LibAVFormat::avformat_find_stream_info(FFormat, nullptr);
    FIO.RaiseCaught();
    if (result < 0 && FStreamIndex < 0) {
        FRefusal = "cannot be read: " + FFmpegErrorText(result);
        return;
    }
    if (FStreamIndex < 0) {
        FRefusal = "holds no audio";
        return;
    }
    const AVStream* stream = FFormat->streams[FStreamIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = LibAVCodec::avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        FRefusal = "holds " + CodecName() + " audio, which FFmpeg here cannot decode";
        return;
    }
    FCodec = LibAVCodec::avcodec_alloc_context3(codec);
    if (FCodec == nullptr)
        throw EAudioException("out of memory");
    result = LibAVCodec::avcodec_parameters_to_context(FCodec, parameters);
    if (result >= 0) {
        FCodec->pkt_timebase = stream->time_base;
        if (FrameThreads > 1) {
            FCodec->thread_count = FrameThreads;
            FCodec->thread_type = FF_THREAD_FRAME;
        }
        result = LibAVCodec::avcodec_open2(FCodec, codec, nullptr);
        FFrameThreads = result >= 0 && (FCodec->active_thread_type & FF_THREAD_FRAME) != 0;
    }
    if (result < 0) {
        FRefusal = "holds " + CodecName() + " audio that cannot be decoded: " + FFmpegErrorText(result);
        return;
    }
    FChannels = FCodec->ch_layout.nb_channels;
    FSampleRate = FCodec->sample_rate;
    if (FChannels < 1 || FChannels > MaxChannels) {
        FRefusal = "has " + std::to_string(FChannels) + " channels; this program reads 1 to 8";
        return;
    }
    if (FSampleRate <= 0) {
        FRefusal = "does not tell its sample rate";
        return;
    }
    if (!ReadsSampleFormat(FCodec->sample_fmt)) {
        FRefusal = "holds " + CodecName() + " samples in a form this program does not read";
        return;
    }
    const AVChannelLayout& layout = FCodec->ch_layout;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE && (layout.u.mask & ~WavSpeakers) == 0)
        FChannelMask = static_cast<uint32_t>(layout.u.mask);

    const AVRational frames{1, FSampleRate};
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        FStatedFrames = LibAVUtil::av_rescale_q(stream->duration, stream->time_base, frames);
    } else if (FFormat->duration != AV_NOPTS_VALUE && FFormat->duration > 0) {
        FStatedFrames = LibAVUtil::av_rescale_q(FFormat->duration, AVRational{1, AV_TIME_BASE}, frames);
    }
    FLengthGuessed = FFormat->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    // FFmpeg's MP4 demuxer applies the edit list's start but hands out the last frame whole.
    FLengthBinding = FStatedFrames > 0 && FormatName().find("mp4") != std::string::npos;
    if (FormatName() == "mpc8")
        TakeMusepackLength();
}

void TFFmpegDecoder::TakeMusepackLength() {
    std::array<uint8_t, MusepackHeaderBytes> head{};
    const int64_t position = FSource.Position();
    FSource.SetPosition(FStart);
    const int32_t read = FSource.Read(head.data(), static_cast<int32_t>(head.size()));
    FSource.SetPosition(position);
    const std::optional<TMusepackLength> length =
        MusepackStreamLength(head.data(), static_cast<size_t>(std::max(read, 0)));
    if (!length || length->SampleCount <= length->BeginningSilence)
        return;
    FStatedFrames = length->SampleCount - length->BeginningSilence;
    FLengthGuessed = false;
    // The stream states no bitrate; FFmpeg's is the file's size over its rounded length.
    FMusepackBitRate = static_cast<int64_t>(static_cast<double>(FSource.Size() - FStart) * 8 * FSampleRate /
                                            static_cast<double>(FStatedFrames));
    // The decoder hands out the leading silence too; the stated length is then not where the audio ends.
    FLengthBinding = length->BeginningSilence == 0;
}

int64_t TFFmpegDecoder::BitRate() const noexcept {
    if (FMusepackBitRate > 0)
        return FMusepackBitRate;
    if (FStreamIndex >= 0 && FFormat->streams[FStreamIndex]->codecpar->bit_rate > 0)
        return FFormat->streams[FStreamIndex]->codecpar->bit_rate;
    return FFormat != nullptr && FFormat->bit_rate > 0 ? FFormat->bit_rate : 0;
}

std::string TFFmpegDecoder::CodecName() const {
    if (FStreamIndex < 0)
        return {};
    return LibAVCodec::avcodec_get_name(FFormat->streams[FStreamIndex]->codecpar->codec_id);
}

std::string TFFmpegDecoder::FormatName() const {
    return FFormat != nullptr && FFormat->iformat != nullptr ? FFormat->iformat->name : "";
}

const AVFrame* TFFmpegDecoder::NextFrame() {
    LibAVUtil::av_frame_unref(FFrame);
    if (FGaveUp)
        return nullptr;
    for (int32_t errors = 0; errors < MaxErrorsInARow;) {
        int result = LibAVCodec::avcodec_receive_frame(FCodec, FFrame);
        if (result == 0) {
            ++FDecodedFrames;
            return FFrame;
        }
        if (result == AVERROR_EOF) {
            // Decoding on several threads drops a damaged packet's frame without a word; each packet
            // gives one frame there, so the missing ones are the damaged.
            if (FFrameThreads)
                FDamaged = std::max<int64_t>(FDamaged, FRefusedPackets + FSentPackets - FDecodedFrames);
            return nullptr;
        }
        if (result != AVERROR(EAGAIN)) {
            // A packet the decoder could not make sense of: its audio is lost, the rest still decodes.
            ++FDamaged;
            ++errors;
            continue;
        }
        if (FFlushed)
            return nullptr;
        result = LibAVFormat::av_read_frame(FFormat, FPacket);
        FIO.RaiseCaught();
        if (result < 0) {
            // The end of the data, or of what of it can be read: the decoder gives what it holds.
            FFlushed = true;
            LibAVCodec::avcodec_send_packet(FCodec, nullptr);
            continue;
        }
        if (FPacket->stream_index == FStreamIndex) {
            result = LibAVCodec::avcodec_send_packet(FCodec, FPacket);
            if (result < 0 && result != AVERROR(EAGAIN)) {
                ++FDamaged;
                ++FRefusedPackets;
                ++errors;
            } else {
                FSentPackets += result == 0 ? 1 : 0;
                errors = 0;
            }
        }
        LibAVCodec::av_packet_unref(FPacket);
    }
    FGaveUp = true;
    return nullptr;
}

#include "codecs/ffmpeg_in.h"

#include "codecs/bindings/avutil_library.h"
#include "platform/byte_fields.h"

#include <algorithm>
#include <cstring>

namespace {

// Where channel C's samples of type T start in the frame from frame First on, and the bytes from one to the
// next: planar samples follow each other, interleaved ones are a frame apart.
template <typename T>
const uint8_t* ChannelStart(const AVFrame& Frame, bool Planar, int32_t Channels, int32_t C, int32_t First,
                            size_t& Step) {
    Step = Planar ? sizeof(T) : sizeof(T) * static_cast<size_t>(Channels);
    const uint8_t* in = Planar ? Frame.extended_data[C] : Frame.extended_data[0] + sizeof(T) * C;
    return in + Step * static_cast<size_t>(First);
}

// Count frames of the frame's samples of type T from frame First on, each turned into 16 bits by Convert,
// into Out as interleaved PCM: a channel at a time, so that the inner loop only steps.
template <typename T, typename TConvert>
void Interleave(const AVFrame& Frame, bool Planar, int32_t Channels, int32_t First, int32_t Count,
                uint8_t* Out, TConvert&& Convert) {
    const ptrdiff_t frameBytes = ptrdiff_t{2} * Channels;
    for (int32_t c = 0; c < Channels; ++c) {
        size_t step = 0;
        const uint8_t* in = ChannelStart<T>(Frame, Planar, Channels, c, First, step);
        uint8_t* out = Out + ptrdiff_t{2} * c;
        for (int32_t i = 0; i < Count; ++i, in += step, out += frameBytes) {
            T value;
            std::memcpy(&value, in, sizeof(T));
            PutSample16(out, Convert(value));
        }
    }
}

// The same for samples wider than 16 bits, reduced with dither a channel at a time, in the order the
// per-sample reduction took them.
template <typename T>
void InterleaveReduced(TSampleReduction& Reduction, TWideSampleFormat Format, const AVFrame& Frame,
                       bool Planar, int32_t Channels, int32_t First, int32_t Count, uint8_t* Out) {
    for (int32_t c = 0; c < Channels; ++c) {
        size_t step = 0;
        const uint8_t* in = ChannelStart<T>(Frame, Planar, Channels, c, First, step);
        Reduction.Reduce(Format, in, step, static_cast<size_t>(Count), Out + ptrdiff_t{2} * c,
                         size_t{2} * static_cast<size_t>(Channels));
    }
}

} // namespace

TFFmpegIn::TFFmpegIn(TComponent* AOwner) : TCodecFileIn(AOwner, "FFmpeg") {}

// Only a component destroyed in the middle of a run is still open here.
TFFmpegIn::~TFFmpegIn() {
    if (OpenCount > 0)
        ResetInput();
}

// A refused file after one with its own speaker positions must not keep them.
void TFFmpegIn::ForgetParameters() {
    TCodecFileIn::ForgetParameters();
    FileChannelMask = 0;
}

void TFFmpegIn::CheckLibraries() {
    CheckFFmpeg();
}

std::string TFFmpegIn::StartDecoder() {
    FSkipFrames = 0;
    FLargestFrame = 0;
    FDamagedPackets = 0;
    FReduction.Restart();
    try {
        FDecoder = std::make_unique<TFFmpegDecoder>(*FSource, FDecodeThreads);
    } catch (const EAudioException& E) {
        return "cannot be decoded: " + E.Message();
    }
    if (!FDecoder->Refusal().empty())
        return FDecoder->Refusal();
    FileChannels = FDecoder->Channels();
    FileSampleRate = FDecoder->SampleRate();
    FileChannelMask = FDecoder->ChannelMask();
    FileBitsPerSample = 16;
    const int64_t frames = FDecoder->StatedFrames();
    TotalSamples = std::max<int64_t>(frames, 0);
    FSize = frames >= 0 ? frames * 2 * FileChannels : -1;
    return {};
}

void TFFmpegIn::StopDecoder() {
    FDecoder.reset();
}

// Decoding again from the start is exact for every format, whatever its seeking can do.
bool TFFmpegIn::SeekDecoder(int64_t Frame) {
    FDecoder.reset();
    if (SeekSource(0, SEEK_SET) != 0)
        return false;
    try {
        FDecoder = std::make_unique<TFFmpegDecoder>(*FSource, FDecodeThreads);
    } catch (const EAudioException&) {
        return false;
    }
    FSkipFrames = Frame;
    return FDecoder->Refusal().empty();
}

size_t TFFmpegIn::TakeFrame(const AVFrame& Frame) {
    const int32_t channels = FileChannels;
    const auto skip = static_cast<int32_t>(std::min<int64_t>(FSkipFrames, Frame.nb_samples));
    FSkipFrames -= skip;
    const int32_t count = Frame.nb_samples - skip;
    const size_t bytes = size_t{2} * static_cast<size_t>(count) * static_cast<size_t>(channels);
    if (FReadBuffer.size() < bytes)
        FReadBuffer.resize(bytes);
    const auto format = static_cast<AVSampleFormat>(Frame.format);
    const bool planar = LibAVUtil::av_sample_fmt_is_planar(format) != 0;
    uint8_t* out = FReadBuffer.data();
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        Interleave<uint8_t>(Frame, planar, channels, skip, count, out,
                            [](uint8_t Value) { return static_cast<int16_t>((Value - 128) * 256); });
        break;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        Interleave<int16_t>(Frame, planar, channels, skip, count, out, [](int16_t Value) { return Value; });
        break;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: {
        // Up to 16 significant bits in a 32-bit sample pass exactly; more are reduced with dither.
        const int32_t bits = FDecoder->RawSampleBits();
        if (bits > 0 && bits <= 16)
            Interleave<int32_t>(Frame, planar, channels, skip, count, out,
                                [](int32_t Value) { return static_cast<int16_t>(Value >> 16); });
        else
            InterleaveReduced<int32_t>(FReduction, TWideSampleFormat::Int32, Frame, planar, channels, skip,
                                       count, out);
        break;
    }
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        InterleaveReduced<float>(FReduction, TWideSampleFormat::Float32, Frame, planar, channels, skip, count,
                                 out);
        break;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        InterleaveReduced<double>(FReduction, TWideSampleFormat::Float64, Frame, planar, channels, skip,
                                  count, out);
        break;
    default:
        throw EAudioException(SourceText() + " holds samples in a form this program does not read");
    }
    return bytes;
}

void TFFmpegIn::FillBuffer() {
    const int64_t size = Size();
    const int64_t position = Position();
    if (CutAtSize() && size >= 0 && position >= size) {
        EndOfFile = true;
        return;
    }
    size_t bytes = 0;
    while (bytes == 0) {
        const AVFrame* frame = FDecoder->NextFrame();
        FDamagedPackets = FDecoder->DamagedPackets();
        if (frame == nullptr) {
            EndOfFile = true;
            FinishRun(position);
            return;
        }
        if (frame->sample_rate != FileSampleRate || frame->ch_layout.nb_channels != FileChannels)
            throw EAudioException(SourceText() + " changes its channels or sample rate within the stream");
        FLargestFrame = std::max(FLargestFrame, frame->nb_samples);
        bytes = TakeFrame(*frame);
    }
    const auto end = position + static_cast<int64_t>(bytes);
    if (CutAtSize() && size >= 0 && end >= size) {
        bytes = static_cast<size_t>(size - position);
        EndOfFile = true;
    } else if (size >= 0 && end > size) {
        FSize = end;
    }
    SetPending(FReadBuffer.data(), bytes);
}

void TFFmpegIn::FinishRun(int64_t Position) {
    if (FDecoder->GaveUp())
        throw EAudioException(SourceText() + " is damaged and cannot be decoded further");
    if (Position == 0 && FDecoder->DamagedPackets() > 0)
        throw EAudioException(SourceText() + " is damaged: none of its audio could be decoded");
    const int64_t size = Size();
    if (size < 0 || Position >= size)
        return;
    // Containers that keep their length in milliseconds, a last packet that is not full and each damaged
    // packet may each cost up to a packet; more missing than that is a file cut short.
    const int64_t frameBytes = 2 * int64_t{FileChannels};
    const int64_t allowed = (int64_t{FDecoder->DamagedPackets()} + 1) * FLargestFrame + FileSampleRate / 100;
    if (!FDecoder->LengthGuessed() && (size - Position) / frameBytes > allowed)
        CheckEndedAtSize(Position, size);
    FSize = Position;
}

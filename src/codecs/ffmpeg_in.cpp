#include "codecs/ffmpeg_in.h"

#include "codecs/bindings/avutil_library.h"
#include "platform/byte_fields.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes Count frames of Channels samples, read by Sample(channel, frame), as 16-bit interleaved PCM.
template <typename TSample>
void Interleave(uint8_t* Out, int32_t First, int32_t Count, int32_t Channels, TSample&& Sample) {
    for (int32_t i = First; i < First + Count; ++i)
        for (int32_t c = 0; c < Channels; ++c, Out += 2)
            PutSample16(Out, Sample(c, i));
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
    FBufferStart = FBufferEnd = 0;
    FSkipFrames = 0;
    FLargestFrame = 0;
    FDamagedPackets = 0;
    FReduction.Restart();
    try {
        FDecoder = std::make_unique<TFFmpegDecoder>(*FSource);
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
    FBufferStart = FBufferEnd = 0;
    if (SeekSource(0, SEEK_SET) != 0)
        return false;
    try {
        FDecoder = std::make_unique<TFFmpegDecoder>(*FSource);
    } catch (const EAudioException&) {
        return false;
    }
    FSkipFrames = Frame;
    return FDecoder->Refusal().empty();
}

void TFFmpegIn::TakeFrame(const AVFrame& Frame) {
    const int32_t channels = FileChannels;
    const auto skip = static_cast<int32_t>(std::min<int64_t>(FSkipFrames, Frame.nb_samples));
    FSkipFrames -= skip;
    const int32_t count = Frame.nb_samples - skip;
    const size_t bytes = size_t{2} * static_cast<size_t>(count) * static_cast<size_t>(channels);
    if (FReadBuffer.size() < bytes)
        FReadBuffer.resize(bytes);
    const auto format = static_cast<AVSampleFormat>(Frame.format);
    const bool planar = LibAVUtil::av_sample_fmt_is_planar(format) != 0;
    uint8_t* const* data = Frame.extended_data;
    // The sample of channel c in frame i, of type T, packed or planar.
    const auto at = [&]<typename T>(T*, int32_t c, int32_t i) {
        T value;
        const uint8_t* where = planar ? data[c] + sizeof(T) * static_cast<size_t>(i)
                                      : data[0] + sizeof(T) * (static_cast<size_t>(i) * channels + c);
        std::memcpy(&value, where, sizeof(T));
        return value;
    };
    uint8_t* out = FReadBuffer.data();
    switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
        Interleave(out, skip, count, channels, [&](int32_t c, int32_t i) {
            return static_cast<int16_t>((at(static_cast<uint8_t*>(nullptr), c, i) - 128) * 256);
        });
        break;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
        Interleave(out, skip, count, channels,
                   [&](int32_t c, int32_t i) { return at(static_cast<int16_t*>(nullptr), c, i); });
        break;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: {
        // Up to 16 significant bits in a 32-bit sample pass exactly; more are reduced with dither.
        const int32_t bits = FDecoder->RawSampleBits();
        if (bits > 0 && bits <= 16)
            Interleave(out, skip, count, channels, [&](int32_t c, int32_t i) {
                return static_cast<int16_t>(at(static_cast<int32_t*>(nullptr), c, i) >> 16);
            });
        else
            Interleave(out, skip, count, channels, [&](int32_t c, int32_t i) {
                return FReduction.FromInteger(at(static_cast<int32_t*>(nullptr), c, i), 32);
            });
        break;
    }
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
        Interleave(out, skip, count, channels, [&](int32_t c, int32_t i) {
            return FReduction.FromFloat(at(static_cast<float*>(nullptr), c, i));
        });
        break;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        Interleave(out, skip, count, channels, [&](int32_t c, int32_t i) {
            return FReduction.FromFloat(at(static_cast<double*>(nullptr), c, i));
        });
        break;
    default:
        throw EAudioException(SourceText() + " holds samples in a form this program does not read");
    }
    FBufferEnd = bytes;
}

void TFFmpegIn::FillBuffer() {
    FBufferStart = FBufferEnd = 0;
    const int64_t size = Size();
    const int64_t position = Position();
    if (CutAtSize() && size >= 0 && position >= size) {
        EndOfFile = true;
        return;
    }
    while (FBufferEnd == 0) {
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
        TakeFrame(*frame);
    }
    const auto end = position + static_cast<int64_t>(FBufferEnd);
    if (CutAtSize() && size >= 0 && end >= size) {
        FBufferEnd = static_cast<size_t>(size - position);
        EndOfFile = true;
    } else if (size >= 0 && end > size) {
        FSize = end;
    }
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

int32_t TFFmpegIn::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    if (!Busy())
        throw EAudioException("The Stream is not opened");
    if (FBufferStart == FBufferEnd) {
        if (!EndOfFile)
            FillBuffer();
        // Restart only once the last bytes have been handed out, so no pass loses its tail.
        if (FBufferStart == FBufferEnd && EndOfFile && Loop()) {
            std::lock_guard lock(FOpenLock);
            EndReading();
            BeginReading();
            FillBuffer();
        }
    }
    const size_t count = std::min(FBufferEnd - FBufferStart, static_cast<size_t>(std::max(BufferSize, 0)));
    if (count == 0)
        return 0;
    std::memcpy(Buffer, FReadBuffer.data() + FBufferStart, count);
    FBufferStart += count;
    FPosition.fetch_add(static_cast<int64_t>(count), std::memory_order_relaxed);
    return static_cast<int32_t>(count);
}

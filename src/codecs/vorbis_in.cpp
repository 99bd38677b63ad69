#include "codecs/vorbis_in.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/vorbis_channel_order.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string RefusalReason(int Result) {
    switch (Result) {
    case OV_ENOTVORBIS:
        return "is not Ogg Vorbis data";
    case OV_EVERSION:
        return "has an unsupported Vorbis version";
    case OV_EBADHEADER:
        return "has damaged Vorbis headers";
    case OV_EREAD:
        return "could not be read";
    default:
        return "cannot be decoded";
    }
}

// The most frames one Vorbis packet decodes to: half of the largest block size.
constexpr int64_t MaxFramesPerPacket = 4096;

int16_t SampleAt(const uint8_t* Bytes) {
    return static_cast<int16_t>(Bytes[0] | (Bytes[1] << 8));
}

// ov_read hands out frames in Vorbis order; the pipeline carries them in WAV order.
void ReorderToWav(uint8_t* Bytes, int32_t Count, int32_t Channels) {
    if (VorbisOrderIsWavOrder(Channels))
        return;
    const TVorbisChannelMap& map = VorbisChannelOfWav[static_cast<size_t>(Channels)];
    std::array<uint8_t, size_t{2} * MaxVorbisMappedChannels> frame;
    const int32_t frameBytes = 2 * Channels;
    for (uint8_t* end = Bytes + Count; Bytes + frameBytes <= end; Bytes += frameBytes) {
        std::memcpy(frame.data(), Bytes, static_cast<size_t>(frameBytes));
        for (size_t w = 0; w < static_cast<size_t>(Channels); ++w)
            std::memcpy(Bytes + 2 * w, frame.data() + size_t{2} * map[w], 2);
    }
}

std::string ChannelsText(int32_t Count) {
    return std::to_string(Count) + (Count == 1 ? " channel" : " channels");
}

} // namespace

int64_t ClaimedPcmBytes(int64_t Frames, int32_t Channels, int64_t RawBytes) {
    if (Frames < 0 || Channels <= 0 || RawBytes < 0 || Frames / MaxFramesPerPacket > RawBytes)
        return -1;
    return Frames * 2 * Channels;
}

TVorbisIn::TVorbisIn(TComponent* AOwner) : TCodecFileIn(AOwner, "Ogg Vorbis") {
    CheckVorbisLibraries();
}

// Only a component destroyed in the middle of a run is still open here.
TVorbisIn::~TVorbisIn() {
    if (OpenCount > 0)
        ResetInput();
}

std::string TVorbisIn::StartDecoder() {
    // The stream is given back by this component, not by the library (no close callback).
    const ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    const int result = VorbisFile::ov_open_callbacks(this, &FDecoder, nullptr, 0, callbacks);
    if (result != 0)
        return RefusalReason(result);
    FDecoderOpen = true;
    const vorbis_info* info = VorbisFile::ov_info(&FDecoder, 0);
    FileChannels = info->channels;
    FileSampleRate = static_cast<int32_t>(info->rate);
    FileBitsPerSample = 16;
    if (std::string mismatch = LinkMismatch(); !mismatch.empty())
        return mismatch;
    // Opened on a chain, the library would start decoding at the second link: the first is sought
    // explicitly.
    if (VorbisFile::ov_streams(&FDecoder) > 1)
        VorbisFile::ov_pcm_seek(&FDecoder, 0);
    // Granule positions only claim the length (a damaged or odd writer's can be absurd): the decode goes on
    // to the end of the data whatever they say.
    const int64_t frames = VorbisFile::ov_pcm_total(&FDecoder, -1);
    FRawSize = VorbisFile::ov_raw_total(&FDecoder, -1);
    const int64_t bytes = ClaimedPcmBytes(frames, FileChannels, FRawSize);
    TotalSamples = bytes < 0 ? 0 : frames;
    FSize = bytes;
    CurrentSection = -1;
    return {};
}

std::string TVorbisIn::LinkMismatch() {
    FRateChange.reset();
    FJoined.SetSize(0);
    FJoinedRead = 0;
    bool differ = false;
    const long links = VorbisFile::ov_streams(&FDecoder);
    for (long link = 1; link < links; ++link) {
        const vorbis_info* info = VorbisFile::ov_info(&FDecoder, static_cast<int>(link));
        // Mono and stereo links mix either way; other layouts have no mix to the first link's.
        if (info->channels != FileChannels && std::max(info->channels, FileChannels) > 2)
            return "chains Ogg Vorbis streams of " + ChannelsText(FileChannels) + " and " +
                   ChannelsText(info->channels) + ", which cannot be joined";
        if (info->rate != FileSampleRate && FileChannels > 2)
            return "chains Ogg Vorbis streams of " + ChannelsText(FileChannels) + " at " +
                   std::to_string(static_cast<uint32_t>(FileSampleRate)) + " and " +
                   std::to_string(static_cast<unsigned long>(info->rate)) +
                   " Hz; surround links of another rate cannot be joined";
        differ = differ || info->channels != FileChannels || info->rate != FileSampleRate;
    }
    if (differ)
        FRateChange = std::make_unique<TRateChange>(FileSampleRate, FileChannels);
    return {};
}

void TVorbisIn::StopDecoder() {
    if (FDecoderOpen)
        VorbisFile::ov_clear(&FDecoder);
    FDecoderOpen = false;
}

bool TVorbisIn::SeekDecoder(int64_t Frame) {
    VorbisFile::ov_pcm_seek(&FDecoder, Frame);
    return true;
}

void TVorbisIn::FillBuffer() {
    const int64_t position = Position();
    // Only a sample range bounds the decode; otherwise it runs to the end of the data.
    const bool bounded = EndSample() != -1;
    // The library hands out whole frames only and refuses a room smaller than one: with 3, 5 or 6 channels
    // the buffer is not a whole number of frames, so fill only what whole frames take.
    const int32_t frameBytes = 2 * std::max<int32_t>(FileChannels, 1);
    const int32_t limit = ReadBufferSize - ReadBufferSize % frameBytes;
    int32_t filled = 0;
    while (filled < limit) {
        const long n = DecodePiece(FReadBuffer.data() + filled, limit - filled);
        // A gap (a lost or damaged page) is reported once; the audio after it still decodes.
        if (n == OV_HOLE) {
            CountDamage();
            continue;
        }
        // A link that cannot be decoded ends the data early.
        if (n < 0)
            CountDamage();
        if (n <= 0) {
            EndOfFile = true;
            break;
        }
        filled += static_cast<int32_t>(n);
        const int64_t size = Size();
        if (bounded && position + filled >= size) {
            filled = static_cast<int32_t>(std::max<int64_t>(size - position, 0));
            EndOfFile = true;
            break;
        }
        if (!bounded && position + filled > size)
            ReestimateSize(position + filled);
    }
    SetPending(FReadBuffer.data(), static_cast<size_t>(filled));
}

long TVorbisIn::DecodePiece(uint8_t* Out, int32_t Room) {
    if (FRateChange)
        return DecodeJoinedPiece(Out, Room);
    const long n =
        VorbisFile::ov_read(&FDecoder, reinterpret_cast<char*>(Out), Room, 0, 2, 1, &CurrentSection);
    if (n > 0)
        ReorderToWav(Out, static_cast<int32_t>(n), FileChannels);
    return n;
}

long TVorbisIn::DecodeJoinedPiece(uint8_t* Out, int32_t Room) {
    const int32_t frameBytes = 2 * FileChannels;
    for (;;) {
        const int64_t waiting = FJoined.Size() - FJoinedRead;
        if (waiting > 0) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(waiting, Room - Room % frameBytes));
            std::memcpy(Out, FJoined.Memory() + FJoinedRead, static_cast<size_t>(count));
            FJoinedRead += count;
            if (FJoinedRead == FJoined.Size()) {
                FJoined.SetSize(0);
                FJoinedRead = 0;
            }
            return count;
        }
        const long n = VorbisFile::ov_read(&FDecoder, reinterpret_cast<char*>(FLinkPiece.data()),
                                           ReadBufferSize - ReadBufferSize % 4, 0, 2, 1, &CurrentSection);
        if (n <= 0) {
            // The end of the data: what a last link of another rate left is resampled first.
            if (n == 0 && FRateChange->Gathering()) {
                FRateChange->Flush(FJoined);
                continue;
            }
            return n;
        }
        const vorbis_info* info = VorbisFile::ov_info(&FDecoder, CurrentSection);
        auto bytes = static_cast<int32_t>(n);
        const uint8_t* piece = FLinkPiece.data();
        if (info->channels != FileChannels) {
            uint8_t* mixed = FMixedPiece.data();
            if (info->channels == 1) {
                for (int32_t i = 0; i < bytes; i += 2, mixed += 4) {
                    std::memcpy(mixed, piece + i, 2);
                    std::memcpy(mixed + 2, piece + i, 2);
                }
            } else {
                for (int32_t i = 0; i + 4 <= bytes; i += 4, mixed += 2) {
                    const auto sample =
                        static_cast<uint16_t>((SampleAt(piece + i) + SampleAt(piece + i + 2)) / 2);
                    mixed[0] = static_cast<uint8_t>(sample);
                    mixed[1] = static_cast<uint8_t>(sample >> 8);
                }
            }
            bytes = static_cast<int32_t>(mixed - FMixedPiece.data());
            piece = FMixedPiece.data();
        } else {
            ReorderToWav(FLinkPiece.data(), bytes, FileChannels);
        }
        if (info->rate != FileSampleRate) {
            FRateChange->Add(piece, bytes, static_cast<int32_t>(info->rate), FJoined);
        } else {
            FRateChange->Flush(FJoined);
            FJoined.WriteBuffer(piece, bytes);
        }
    }
}

void TVorbisIn::ReestimateSize(int64_t Decoded) {
    const int64_t read = VorbisFile::ov_raw_tell(&FDecoder);
    const int64_t frameBytes = 2 * std::max<int64_t>(FileChannels, 1);
    int64_t estimate = Decoded;
    if (read > 0 && FRawSize > read)
        estimate = static_cast<int64_t>(static_cast<double>(Decoded) * static_cast<double>(FRawSize) /
                                        static_cast<double>(read));
    FSize = std::max(estimate - estimate % frameBytes, Decoded);
}

// The library takes a short count with errno 0 for the end of the data, and with errno set for a failed read.
size_t TVorbisIn::ReadCallback(void* Destination, size_t ElementSize, size_t Count, void* Source) {
    auto* self = static_cast<TVorbisIn*>(Source);
    errno = 0;
    if (ElementSize == 0 || self->FSource == nullptr)
        return 0;
    // No exception may cross the library's C frames.
    try {
        const int32_t read = self->ReadSource(Destination, ElementSize * Count);
        return static_cast<size_t>(read) / ElementSize;
    } catch (...) {
        errno = EIO;
        return 0;
    }
}

// The library only tells success (0) from failure (-1).
int TVorbisIn::SeekCallback(void* Source, ogg_int64_t Offset, int Origin) {
    return static_cast<TVorbisIn*>(Source)->SeekSource(Offset, Origin) < 0 ? -1 : 0;
}

long TVorbisIn::TellCallback(void* Source) {
    return static_cast<long>(static_cast<TVorbisIn*>(Source)->TellSource());
}

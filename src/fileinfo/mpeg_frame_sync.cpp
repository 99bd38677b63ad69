/*
 * Decodes four-byte MPEG audio headers and uses them to find where a stream really starts. The
 * search tries each byte position, decodes a header there, and hops from frame to frame by
 * computed length to see whether matching headers follow. Free-format frames state no bitrate, so
 * their length is measured from the data first, and the bitrate is later worked back from that
 * length.
 */
#include "fileinfo/mpeg_frame_sync.h"

#include <algorithm>
#include <array>

namespace {

// kbit/s by bitrate index: MPEG-1 layers I, II, III, then MPEG-2 and 2.5 layer I, and layers II and III.
constexpr std::array<std::array<int16_t, 16>, 5> Bitrates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
}};
// Rates for MPEG-1; MPEG-2 uses half of each and MPEG-2.5 a quarter.
constexpr std::array<int32_t, 3> Mpeg1Rates{44100, 48000, 32000};

// The largest free-format frame: 640 kbit/s of layer III at 8000 Hz stays below this.
constexpr int32_t MaxFreeFrameBytes = 11520;

int32_t FrameLength(const TMpegFrameHeader& H) {
    if (H.Bitrate == 0)
        return 0;
    const int32_t pad = H.Padding ? 1 : 0;
    if (H.Layer == 1)
        return (12000 * H.Bitrate / H.SampleRate + pad) * 4;
    const int32_t perFrame = H.Layer == 3 && H.Version != 1 ? 72000 : 144000;
    return perFrame * H.Bitrate / H.SampleRate + pad;
}

// Bitrate values may differ, since variable-bitrate streams change them per frame, but free-format
// and ordinary frames never match each other.
bool SameStream(const TMpegFrameHeader& A, const TMpegFrameHeader& B) {
    return A.Version == B.Version && A.Layer == B.Layer && A.SampleRate == B.SampleRate &&
           (A.Bitrate == 0) == (B.Bitrate == 0);
}

// The free-format frame's length: the distance to the next header of the same stream, which the padding
// bit makes one byte longer.
int32_t MeasureFreeFrame(const uint8_t* Data, int64_t Size, int64_t At, const TMpegFrameHeader& H) {
    const int64_t end = std::min(Size - 4, At + MaxFreeFrameBytes);
    for (int64_t next = At + 4; next <= end; ++next) {
        TMpegFrameHeader other;
        if (ReadMpegFrameHeader(Data + next, other) && SameStream(H, other))
            return static_cast<int32_t>(next - At);
    }
    return 0;
}

} // namespace

// Header is written only on success. Reserved version, layer and sample rate values are refused,
// as is bitrate index 15, which keeps the table lookups within their valid entries.
bool ReadMpegFrameHeader(const uint8_t* Data, TMpegFrameHeader& Header) {
    if (Data[0] != 0xFF || (Data[1] & 0xE0) != 0xE0)
        return false;
    const int32_t versionBits = (Data[1] >> 3) & 3;
    const int32_t layerBits = (Data[1] >> 1) & 3;
    const int32_t bitrateIndex = Data[2] >> 4;
    const int32_t rateIndex = (Data[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    TMpegFrameHeader h;
    h.Version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.Layer = 4 - layerBits;
    h.SampleRate = Mpeg1Rates[static_cast<size_t>(rateIndex)] / (h.Version == 1 ? 1 : h.Version == 2 ? 2 : 4);
    const size_t table = h.Version == 1 ? static_cast<size_t>(h.Layer - 1) : h.Layer == 1 ? 3 : 4;
    h.Bitrate = Bitrates[table][static_cast<size_t>(bitrateIndex)];
    h.Padding = (Data[2] & 2) != 0;
    h.Mono = (Data[3] >> 6) == 3;
    h.Length = FrameLength(h);
    Header = h;
    return true;
}

int32_t SamplesPerMpegFrame(const TMpegFrameHeader& Header) {
    if (Header.Layer == 1)
        return 384;
    return Header.Layer == 3 && Header.Version != 1 ? 576 : 1152;
}

int32_t MpegFrameBitrate(const TMpegFrameHeader& Header) {
    if (Header.Bitrate != 0 || Header.SampleRate == 0)
        return Header.Bitrate;
    // Padding is taken off first so that padded and unpadded frames give the same rate: 417 bytes
    // at 44100 Hz with 1152 samples make 127706 bit/s, rounded to 128.
    const int64_t bits = int64_t{Header.Length - (Header.Padding ? 1 : 0)} * 8 * Header.SampleRate;
    return static_cast<int32_t>((bits / SamplesPerMpegFrame(Header) + 500) / 1000);
}

TMpegStreamStart FindMpegStream(const uint8_t* Data, int64_t Size, int64_t From, int64_t SearchLimit,
                                bool WholeStream) {
    const int64_t last = std::min(Size - 4, From + SearchLimit);
    for (int64_t at = std::max<int64_t>(From, 0); at <= last; ++at) {
        TMpegFrameHeader first;
        if (!ReadMpegFrameHeader(Data + at, first))
            continue;
        if (first.Bitrate == 0)
            first.Length = MeasureFreeFrame(Data, Size, at, first);
        // A free-format frame with no successor measures 0; hopping by 0 would compare the header
        // with itself and accept it.
        if (first.Length <= 4)
            continue;
        // Two more frames of the same stream must follow, or the frames found must end with the data.
        int64_t next = at;
        TMpegFrameHeader frame = first;
        int32_t followers = 0;
        while (followers < 2) {
            next += frame.Length;
            if (next + 4 > Size)
                break;
            TMpegFrameHeader other;
            if (!ReadMpegFrameHeader(Data + next, other) || !SameStream(first, other))
                break;
            // Followers aren't measured again: the first frame's length is adjusted by the
            // difference in padding.
            if (other.Bitrate == 0)
                other.Length = first.Length + (other.Padding ? 1 : 0) - (first.Padding ? 1 : 0);
            frame = other;
            ++followers;
        }
        // With the whole stream at hand, the last frame must also fit: next may equal Size or
        // leave under four stray bytes, but a frame cut short is refused.
        if (followers == 2 || (WholeStream && next + 4 > Size && next <= Size))
            return {at, first};
    }
    return {};
}

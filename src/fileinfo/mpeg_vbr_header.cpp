#include "fileinfo/mpeg_vbr_header.h"

#include "platform/byte_fields.h"

#include <algorithm>

namespace {

uint32_t GetBE32(const uint8_t* Bytes) {
    return uint32_t{Bytes[0]} << 24 | uint32_t{Bytes[1]} << 16 | uint32_t{Bytes[2]} << 8 | Bytes[3];
}

// The side information between the 4-byte frame header and a Xing/Info header.
int32_t SideInfoBytes(const TMpegFrameHeader& Header) {
    if (Header.Version == 1)
        return Header.Mono ? 17 : 32;
    return Header.Mono ? 9 : 17;
}

constexpr int32_t XingFlagFrames = 1;
constexpr int32_t XingFlagBytes = 2;
constexpr int32_t XingFlagToc = 4;
constexpr int32_t XingFlagQuality = 8;
constexpr int32_t TocBytes = 100;
// From the LAME tag's start (its encoder name) to the 24 bits of delay and padding.
constexpr int32_t LameDelayOffset = 21;
// VBRI sits at a fixed place, after 32 bytes of side information.
constexpr int32_t VbriOffset = 4 + 32;

bool ReadXing(const uint8_t* Frame, int64_t Size, int64_t At, TMpegVbrHeader& Result) {
    if (At + 8 > Size || !(HasBytes(Frame + At, "Xing", 4) || HasBytes(Frame + At, "Info", 4)))
        return false;
    Result.Present = true;
    Result.ConstantRate = HasBytes(Frame + At, "Info", 4);
    const uint32_t flags = GetBE32(Frame + At + 4);
    int64_t field = At + 8;
    const auto take = [&](int32_t Flag, int32_t Length, int64_t* Value) {
        if ((flags & static_cast<uint32_t>(Flag)) == 0)
            return true;
        if (field + Length > Size)
            return false;
        if (Value != nullptr)
            *Value = GetBE32(Frame + field);
        field += Length;
        return true;
    };
    if (!take(XingFlagFrames, 4, &Result.Frames) || !take(XingFlagBytes, 4, &Result.Bytes) ||
        !take(XingFlagToc, TocBytes, nullptr) || !take(XingFlagQuality, 4, nullptr))
        return true;
    // The LAME tag follows, named by its encoder ("LAME3.100", "L3.99r", "Lavc" and "Lavf" write one too).
    if (field + LameDelayOffset + 3 > Size)
        return true;
    const uint8_t* lame = Frame + field;
    if (!(HasBytes(lame, "LAME", 4) || HasBytes(lame, "L3.99", 5) || HasBytes(lame, "Lavc", 4) ||
          HasBytes(lame, "Lavf", 4)))
        return true;
    const uint8_t* delay = lame + LameDelayOffset;
    Result.HasLameTag = true;
    Result.EncoderDelay = delay[0] << 4 | delay[1] >> 4;
    Result.Padding = (delay[1] & 0x0F) << 8 | delay[2];
    return true;
}

} // namespace

TMpegVbrHeader ReadMpegVbrHeader(const uint8_t* Frame, int64_t Size, const TMpegFrameHeader& Header) {
    TMpegVbrHeader result;
    Size = std::min<int64_t>(Size, Header.Length > 0 ? Header.Length : Size);
    if (Header.Layer != 3)
        return result;
    // A frame with a checksum has its two bytes before the side information.
    const int64_t at = 4 + SideInfoBytes(Header);
    if (ReadXing(Frame, Size, at, result) || ReadXing(Frame, Size, at + 2, result))
        return result;
    if (VbriOffset + 18 <= Size && HasBytes(Frame + VbriOffset, "VBRI", 4)) {
        result.Present = true;
        result.Bytes = GetBE32(Frame + VbriOffset + 10);
        result.Frames = GetBE32(Frame + VbriOffset + 14);
    }
    return result;
}

int64_t TMpegVbrHeader::ExactSamples(const TMpegFrameHeader& Header) const {
    if (!HasLameTag || Frames < 0)
        return -1;
    return std::max<int64_t>(Frames * SamplesPerMpegFrame(Header) - EncoderDelay - Padding, 0);
}

int64_t TMpegVbrHeader::TrimStart() const {
    return HasLameTag ? EncoderDelay + MpegDecoderDelay : 0;
}

int64_t TMpegVbrHeader::TrimEnd() const {
    return HasLameTag ? std::max(Padding - MpegDecoderDelay, 0) : 0;
}

bool IsMpegHeaderFrame(const uint8_t* Frame, int64_t Available) {
    TMpegFrameHeader header;
    return Available >= 4 && ReadMpegFrameHeader(Frame, header) &&
           ReadMpegVbrHeader(Frame, Available, header).Present;
}

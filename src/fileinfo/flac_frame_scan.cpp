#include "fileinfo/flac_frame_scan.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The last frame starts within this much of the end: more than the largest frame of 8 channels of 32 bits
// in a block of 65535 samples does not occur in practice, and junk or a tag may follow it.
constexpr int64_t TailBytes = int64_t{1} << 20;
constexpr int32_t MaxHeaderBytes = 16;

uint8_t Crc8(const uint8_t* Data, int32_t Length) {
    uint8_t crc = 0;
    for (int32_t i = 0; i < Length; ++i) {
        crc ^= Data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

struct TFrameHeader {
    bool VariableBlocks = false;
    // The first sample (variable blocks) or the frame number (fixed blocks).
    int64_t Number = 0;
    int32_t BlockSize = 0;
};

// The frame header at Data of the stream of that shape; false when the bytes are not one.
bool ReadFrameHeader(const uint8_t* Data, int64_t Size, const TFlacStreamShape& Shape, TFrameHeader& Header) {
    if (Size < 6 || Data[0] != 0xFF || (Data[1] & 0xFE) != 0xF8)
        return false;
    const int32_t blockCode = Data[2] >> 4;
    const int32_t rateCode = Data[2] & 0x0F;
    const int32_t channelCode = Data[3] >> 4;
    const int32_t bitsCode = (Data[3] >> 1) & 0x07;
    if (blockCode == 0 || rateCode == 15 || (Data[3] & 1) != 0 || channelCode > 10)
        return false;
    if ((channelCode < 8 ? channelCode + 1 : 2) != Shape.Channels)
        return false;
    constexpr std::array<int32_t, 8> bitsOfCode{0, 8, 12, 0, 16, 20, 24, 32};
    if (bitsCode != 0 && bitsOfCode[static_cast<size_t>(bitsCode)] != Shape.BitsPerSample)
        return false;
    // The number in UTF-8 style: a lead byte whose high bits count the bytes that follow.
    int32_t at = 4;
    const uint8_t lead = Data[at++];
    int32_t extra = 0;
    int64_t number = lead;
    if ((lead & 0x80) != 0) {
        while (extra < 7 && (lead & (0x40 >> extra)) != 0)
            ++extra;
        if (extra == 0 || extra > 6)
            return false;
        number = lead & (0x3F >> extra);
    }
    if (at + extra + 3 > Size)
        return false;
    for (int32_t i = 0; i < extra; ++i) {
        if ((Data[at] & 0xC0) != 0x80)
            return false;
        number = number << 6 | (Data[at++] & 0x3F);
    }
    int32_t blockSize = 0;
    if (blockCode == 1)
        blockSize = 192;
    else if (blockCode <= 5)
        blockSize = 576 << (blockCode - 2);
    else if (blockCode == 6)
        blockSize = Data[at++] + 1;
    else if (blockCode == 7) {
        blockSize = (Data[at] << 8 | Data[at + 1]) + 1;
        at += 2;
    } else
        blockSize = 256 << (blockCode - 8);
    if (rateCode == 12)
        at += 1;
    else if (rateCode == 13 || rateCode == 14)
        at += 2;
    if (at + 1 > Size || at + 1 > MaxHeaderBytes || Crc8(Data, at) != Data[at])
        return false;
    Header.VariableBlocks = (Data[1] & 1) != 0;
    Header.Number = number;
    Header.BlockSize = blockSize;
    return true;
}

} // namespace

int64_t MeasureFlacSamples(TStream& File, int64_t AudioOffset, int64_t FileSize,
                           const TFlacStreamShape& Shape) {
    const int64_t start = std::max(AudioOffset, FileSize - TailBytes);
    if (start >= FileSize)
        return 0;
    std::vector<uint8_t> tail(static_cast<size_t>(FileSize - start));
    File.Seek(start, TSeekOrigin::soBeginning);
    const int32_t length = std::max(File.Read(tail.data(), static_cast<int32_t>(tail.size())), 0);
    for (int64_t at = length - 6; at >= 0; --at) {
        TFrameHeader header;
        if (!ReadFrameHeader(tail.data() + at, length - at, Shape, header) ||
            (Shape.MaxBlockSize > 0 && header.BlockSize > Shape.MaxBlockSize))
            continue;
        if (header.VariableBlocks)
            return header.Number + header.BlockSize;
        // Fixed blocks: every frame before the last has the stream's block size.
        if (Shape.MaxBlockSize > 0 && (Shape.MinBlockSize == Shape.MaxBlockSize || header.Number == 0))
            return header.Number * Shape.MaxBlockSize + header.BlockSize;
    }
    return 0;
}

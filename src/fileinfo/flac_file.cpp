#include "fileinfo/flac_file.h"

#include "fileinfo/average_kbps.h"
#include "fileinfo/flac_frame_scan.h"
#include "fileinfo/leading_tag.h"
#include "platform/numbers.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int32_t StreamInfoBytes = 34;
// A FLAC file has a handful of metadata blocks; a long run of them is damage.
constexpr int32_t MaxBlocks = 1024;

} // namespace

bool TFLACfile::ReadFileInfo(const std::string& FileName) {
    *this = TFLACfile();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t fileSize = file.Size();
    const int32_t start = LeadingTagSize(file, fileSize);
    // "fLaC", then STREAMINFO, which must come first: its 4-byte block header and 34-byte body.
    std::array<uint8_t, 8 + StreamInfoBytes> head{};
    file.Seek(start, TSeekOrigin::soBeginning);
    if (file.Read(head.data(), head.size()) != static_cast<int32_t>(head.size()) ||
        std::memcmp(head.data(), "fLaC", 4) != 0 || (head[4] & 0x7F) != 0)
        return false;
    const uint8_t* info = &head[8];
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of sample count.
    FSampleRate = static_cast<int32_t>(uint32_t{info[10]} << 12 | uint32_t{info[11]} << 4 | info[12] >> 4);
    FChannelCount = static_cast<uint8_t>(((info[12] >> 1) & 0x07) + 1);
    FBitsPerSample = static_cast<uint8_t>(((info[12] & 0x01) << 4 | info[13] >> 4) + 1);
    FSampleCount = uint64_t{info[13] & 0x0Fu} << 32 | uint64_t{info[14]} << 24 | uint64_t{info[15]} << 16 |
                   uint64_t{info[16]} << 8 | info[17];
    FFileLength = fileSize;

    // The audio starts after the last metadata block.
    int64_t offset = start + 4;
    std::array<uint8_t, 4> header{};
    for (int32_t i = 0; i < MaxBlocks; ++i) {
        file.Seek(offset, TSeekOrigin::soBeginning);
        if (file.Read(header.data(), 4) != 4)
            break;
        offset += 4 + (int64_t{header[1]} << 16 | int64_t{header[2]} << 8 | header[3]);
        if ((header[0] & 0x80) != 0)
            break;
    }
    FAudioOffset = std::min(offset, fileSize);
    if (FSampleCount == 0) {
        // An encoder that could not seek back left the count out: the last frame tells it.
        const TFlacStreamShape shape{FChannelCount, FBitsPerSample, info[0] << 8 | info[1],
                                     info[2] << 8 | info[3]};
        FSampleCount = static_cast<uint64_t>(MeasureFlacSamples(file, FAudioOffset, fileSize, shape));
        FSampleCountMeasured = FSampleCount != 0;
    }
    return true;
}

double TFLACfile::PlayTime() const {
    return FSampleRate > 0 ? static_cast<double>(FSampleCount) / FSampleRate : 0;
}

int32_t TFLACfile::AverageKbps() const {
    return ::AverageKbps(FFileLength - FAudioOffset, PlayTime());
}

bool TFLACfile::IsValid() const {
    return FSampleRate > 0 && FChannelCount >= 1 && FChannelCount <= 8 && FBitsPerSample >= 4 &&
           PlayTime() > 0;
}

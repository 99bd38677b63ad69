#include "fileinfo/wav_file.h"

#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>

void TWAVfile::Reset() {
    *this = TWAVfile();
}

bool TWAVfile::ReadFileInfo(const std::string& FileName) {
    Reset();
    // Bytes 0 to 35 of the header; a short file leaves the rest 0, which fails the identifier checks.
    std::array<uint8_t, 36> header{};
    std::array<uint8_t, 4> nextChunkSize{};
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
        file.Read(header.data(), header.size());
        const uint64_t nextSizeOffset = uint64_t{GetLE32(&header[16])} + 24;
        if (nextSizeOffset < static_cast<uint64_t>(file.Size())) {
            file.Seek(static_cast<int64_t>(nextSizeOffset), TSeekOrigin::soBeginning);
            file.Read(nextChunkSize.data(), 4);
        }
    } catch (const std::exception&) {
        return false;
    }
    if (!HasBytes(&header[0], "RIFF", 4) || !HasBytes(&header[8], "WAVE", 4) ||
        !HasBytes(&header[12], "fmt ", 4) || GetLE16(&header[22]) == 0)
        return true;
    FIsValid = true;
    FFormatTag = GetLE16(&header[20]);
    FChannelCount = static_cast<uint8_t>(GetLE16(&header[22]));
    FSampleRate = GetLE32(&header[24]);
    FByteRate = GetLE32(&header[28]);
    FBlockAlignment = GetLE16(&header[32]);
    // A block align of 0 cannot divide: no frame count, so the playing time comes from the byte rate.
    FFrameCount = FBlockAlignment == 0 ? 0 : GetLE32(nextChunkSize.data()) / FBlockAlignment;
    // Sizes near 4 GiB would wrap in 32 bits and turn into tiny values; they are kept at the 32-bit limit.
    constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
    const uint64_t declared = std::min(uint64_t{GetLE32(&header[4])} + 8, limit);
    FDeclaredFileSize = static_cast<uint32_t>(declared);
    FHeaderLength = static_cast<uint32_t>(std::min(uint64_t{GetLE32(&header[16])} + 28, declared));
    return true;
}

double TWAVfile::PlayTime() const {
    if (!FIsValid)
        return 0;
    if (FFrameCount != 0 && FSampleRate != 0)
        return static_cast<double>(FFrameCount) / FSampleRate;
    if (FFrameCount == 0 && FByteRate != 0)
        return static_cast<double>(FDeclaredFileSize - FHeaderLength) / FByteRate;
    return 0;
}

std::string TWAVfile::FormatName() const {
    switch (FFormatTag) {
    case 1:
        return "Windows PCM";
    case 2:
        return "Microsoft ADPCM";
    case 6:
        return "A-LAW";
    case 7:
        return "MU-LAW";
    case 17:
        return "DVI/IMA ADPCM";
    case 85:
        return "MPEG Layer III";
    default:
        return {};
    }
}

std::string TWAVfile::ChannelLayoutName() const {
    switch (FChannelCount) {
    case 0:
        return "Unknown";
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    default:
        return "Multichannel";
    }
}

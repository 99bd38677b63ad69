#include "fileinfo/ogg_vorbis.h"

#include "fileinfo/average_kbps.h"
#include "fileinfo/leading_tag.h"
#include "fileinfo/ogg_pages.h"
#include "platform/byte_fields.h"
#include "platform/numbers.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>

namespace {

constexpr int32_t PageHeaderBytes = 282; // 27 fixed bytes and up to 255 segment-table bytes
constexpr int32_t IdentificationBytes = 30;
// The last page is looked for in 50 windows of 251 bytes, 241 bytes apart, so each overlaps the next by 10.
constexpr int64_t TailSearchBytes = 50 * 241 + 10;

// The whole granule position (hours of audio pass 2^31 samples) and the stream of the last page starting at
// least 10 bytes before the end; a granule of 0 when none starts in the last 12060 bytes. The windows,
// searched from the end backward, amount to one backward scan over that stretch; bytes before the file's
// start do not take part.
struct TLastPage {
    int64_t Granule = 0;
    // The page's stream, when the page is not cut off before its serial number.
    bool SerialKnown = false;
    uint32_t Serial = 0;
};

TLastPage LastPage(TStream& File, int64_t FileSize) {
    std::array<uint8_t, TailSearchBytes> tail{};
    const int64_t start = std::max<int64_t>(FileSize - TailSearchBytes, 0);
    File.Seek(start, TSeekOrigin::soBeginning);
    const int32_t length = File.Read(tail.data(), static_cast<int32_t>(FileSize - start));
    for (int32_t k = length - 10; k >= 0; --k) {
        const uint8_t* page = &tail[static_cast<size_t>(k)];
        if (!HasBytes(page, "OggS", 4))
            continue;
        // A page cut off by the end of the file gives only the low half it holds.
        TLastPage last;
        last.Granule = k + 14 <= length ? static_cast<int64_t>(GetLE64(page + 6))
                                        : static_cast<int32_t>(GetLE32(page + 6));
        last.SerialKnown = k + 18 <= length;
        last.Serial = last.SerialKnown ? GetLE32(page + 14) : 0;
        return last;
    }
    return {};
}

} // namespace

bool TOggVorbis::ReadFileInfo(const std::string& FileName) {
    *this = TOggVorbis();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t fileSize = file.Size();
    const int32_t tagSize = ::LeadingTagSize(file, fileSize);

    std::array<uint8_t, PageHeaderBytes> page{};
    file.Seek(tagSize, TSeekOrigin::soBeginning);
    file.Read(page.data(), page.size());
    if (!HasBytes(page.data(), "OggS", 4))
        return false;
    std::array<uint8_t, IdentificationBytes> packet{};
    file.Seek(int64_t{tagSize} + 27 + page[26], TSeekOrigin::soBeginning);
    file.Read(packet.data(), packet.size());
    if (!HasBytes(packet.data(), "\001vorbis", 7))
        return false;

    FIsOggVorbis = true;
    FFileLength = fileSize;
    FLeadingTagSize = tagSize;
    FChannelCount = packet[11];
    FSampleRate = static_cast<int32_t>(GetLE32(&packet[12]));
    FNominalKbps = static_cast<uint16_t>(static_cast<int32_t>(GetLE32(&packet[20])) / 1000);
    const TLastPage last = LastPage(file, fileSize);
    FSampleCount = last.Granule;
    if (!last.SerialKnown || last.Serial == GetLE32(&page[14]))
        return true;
    // The last page belongs to another stream: a chain of Vorbis streams, measured link by link.
    int64_t links = 0;
    int64_t chained = 0;
    for (const TOggLink& link : OggLinks(file, tagSize, fileSize, IdentificationBytes)) {
        if (link.Head.size() < 7 || !HasBytes(link.Head.data(), "\001vorbis", 7))
            continue;
        ++links;
        chained += std::max<int64_t>(link.LastGranule, 0);
    }
    if (links > 1)
        FSampleCount = chained;
    return true;
}

double TOggVorbis::PlayTime() const {
    if (FSampleCount > 0)
        return FSampleRate > 0 ? static_cast<double>(FSampleCount) / FSampleRate : 0;
    if (FNominalKbps != 0 && FChannelCount != 0)
        return static_cast<double>(FFileLength - FLeadingTagSize) / FNominalKbps / FChannelCount / 125 * 2;
    return 0;
}

uint16_t TOggVorbis::AverageKbps() const {
    return static_cast<uint16_t>(::AverageKbps(FFileLength - FLeadingTagSize, PlayTime()));
}

// Every layout Vorbis defines (one to eight channels) converts, not only mono, stereo and 5.1.
bool TOggVorbis::IsValid() const {
    return RefusalReason().empty();
}

std::string TOggVorbis::RefusalReason() const {
    if (!FIsOggVorbis)
        return "not an Ogg Vorbis stream";
    if (FChannelCount < 1 || FChannelCount > 8)
        return std::to_string(FChannelCount) + " channels; Ogg Vorbis files of one to eight channels convert";
    if (FSampleRate <= 0)
        return "a sample rate of " + std::to_string(static_cast<uint32_t>(FSampleRate)) + " Hz";
    if (PlayTime() <= 0.1 || AverageKbps() == 0)
        return "no playing time, or shorter than a tenth of a second";
    return {};
}

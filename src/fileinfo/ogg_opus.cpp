/*
 * Reads an Opus stream's channel count, pre-skip and length from an Ogg file without decoding
 * audio. The identification packet supplies the header fields, and the last granule position less
 * the pre-skip gives the sample count. When the file's tail shows another stream, the links are
 * walked and their lengths summed instead. Play time and average bitrate derive from the stored
 * count.
 */
#include "fileinfo/ogg_opus.h"

#include "fileinfo/average_kbps.h"
#include "fileinfo/leading_tag.h"
#include "fileinfo/ogg_pages.h"
#include "platform/byte_fields.h"
#include "platform/numbers.h"
#include "platform/streams.h"

#include <algorithm>

namespace {

// "OpusHead", version, channels, pre-skip, input rate, output gain, mapping family.
constexpr size_t IdentificationBytes = 19;

// A damaged page may carry any granule, negative ones included.
int64_t LinkSamples(int64_t LastGranule, int64_t PreSkip) {
    // A granule of 1000 with a pre-skip of 312 leaves 688 samples; one at or below the pre-skip
    // leaves 0.
    return LastGranule > PreSkip ? LastGranule - PreSkip : 0;
}

} // namespace

bool TOggOpus::ReadFileInfo(const std::string& FileName) {
    *this = TOggOpus();
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t fileSize = file.Size();
    const int32_t tagSize = ::LeadingTagSize(file, fileSize);
    const TOggPackets first = FirstOggPackets(file, tagSize, 1, IdentificationBytes);
    if (first.Packets.empty())
        return false;
    const std::vector<uint8_t>& head = first.Packets[0];
    // Versions 0 to 15 keep this layout.
    if (head.size() < IdentificationBytes || !HasBytes(head.data(), "OpusHead", 8) || head[8] > 15)
        return false;
    FFileLength = fileSize;
    FLeadingTagSize = tagSize;
    FChannelCount = head[9];
    FPreSkip = GetLE16(&head[10]);
    // The field is unsigned 32-bit, so larger values are capped to fit the signed member.
    FInputSampleRate = static_cast<int32_t>(std::min<uint32_t>(GetLE32(&head[12]), INT32_MAX));
    FSampleCount = LinkSamples(LastOggGranule(file, fileSize, first.Serial), FPreSkip);
    if (!OggTailHasOtherStream(file, fileSize, first.Serial))
        return true;
    // A chain of Opus streams: every link's length, each less its own pre-skip.
    int64_t links = 0;
    int64_t chained = 0;
    for (const TOggLink& link : OggLinks(file, tagSize, fileSize, IdentificationBytes)) {
        if (link.Head.size() < IdentificationBytes || !HasBytes(link.Head.data(), "OpusHead", 8))
            continue;
        ++links;
        chained += LinkSamples(link.LastGranule, GetLE16(&link.Head[10]));
    }
    // With fewer than two Opus links there is no chain to add up, and the length found above
    // stands.
    if (links > 1)
        FSampleCount = chained;
    return true;
}

double TOggOpus::PlayTime() const {
    return static_cast<double>(FSampleCount) / DecodeRate;
}

int32_t TOggOpus::AverageKbps() const {
    return ::AverageKbps(FFileLength - FLeadingTagSize, PlayTime());
}

// Stricter than ReadFileInfo, which also returns true for a stream with no samples or an
// unsupported channel count.
bool TOggOpus::IsValid() const {
    return FChannelCount >= 1 && FChannelCount <= 8 && PlayTime() > 0;
}

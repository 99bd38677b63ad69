/*
 * Reads Ogg pages at the byte level and never decodes what the packets hold. Two functions walk
 * forward from a given offset, header by header: one joins the first stream's segments into
 * packets, the other notes where each stream begins and how far it got. The other two share one
 * backward scan over the end of the file, which hands whole pages to a callback until it returns
 * true. Nothing is kept between calls except the stream's position, which every function moves and
 * sets for itself before reading.
 */
#include "fileinfo/ogg_pages.h"

#include "platform/byte_fields.h"
#include "platform/streams.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr size_t PageHeaderBytes = 27;
// 27 header bytes, 255 lacing values of up to 255 bytes each.
constexpr int64_t LargestPage = 27 + 255 + 255 * 255;

} // namespace

// A packet may run over several pages, so the one being built lives outside the page loop. If the
// pages end before it does, it is dropped and the result holds fewer than Count packets, possibly
// none.
TOggPackets FirstOggPackets(TStream& File, int64_t Offset, size_t Count, size_t MaxBytes) {
    TOggPackets result;
    std::vector<uint8_t> packet;
    bool first = true;
    std::array<uint8_t, PageHeaderBytes + 255> header{};
    std::vector<uint8_t> body;
    while (result.Packets.size() < Count) {
        File.Seek(Offset, TSeekOrigin::soBeginning);
        if (File.Read(header.data(), PageHeaderBytes) != static_cast<int32_t>(PageHeaderBytes) ||
            !HasBytes(header.data(), "OggS", 4))
            break;
        // Fixed header fields used in these functions: the flags at byte 5, the granule position
        // at 6, the serial number at 14 and the segment count at 26, all little-endian.
        const uint32_t serial = GetLE32(&header[14]);
        if (first)
            result.Serial = serial;
        const int32_t segments = header[26];
        if (File.Read(&header[PageHeaderBytes], segments) != segments)
            break;
        // Offset is kept at the next unread byte, because each round seeks to it again; a skipped
        // page's body is therefore never read.
        Offset += static_cast<int64_t>(PageHeaderBytes) + segments;
        size_t bodyBytes = 0;
        for (int32_t i = 0; i < segments; ++i)
            bodyBytes += header[PageHeaderBytes + static_cast<size_t>(i)];
        // Pages of other streams multiplexed in between are stepped over.
        if (!first && serial != result.Serial) {
            Offset += static_cast<int64_t>(bodyBytes);
            continue;
        }
        first = false;
        body.resize(bodyBytes);
        if (File.Read(body.data(), static_cast<int32_t>(bodyBytes)) != static_cast<int32_t>(bodyBytes))
            break;
        Offset += static_cast<int64_t>(bodyBytes);
        size_t at = 0;
        for (int32_t i = 0; i < segments && result.Packets.size() < Count; ++i) {
            const size_t lacing = header[PageHeaderBytes + static_cast<size_t>(i)];
            // The inner min keeps the subtraction from wrapping below zero. With MaxBytes 100 and
            // 80 bytes already held, a lacing value of 255 adds 20 bytes and later ones add none,
            // yet the position still moves on by the full lacing value so that the next packet
            // starts at the right place.
            const size_t keep = std::min(lacing, MaxBytes - std::min(MaxBytes, packet.size()));
            packet.insert(packet.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                          body.begin() + static_cast<std::ptrdiff_t>(at + keep));
            at += lacing;
            // A lacing value below 255 ends the packet.
            if (lacing < 255) {
                // Lacing values 255, 255, 10 make one packet of 520 bytes; a packet of exactly 510
                // bytes ends with a lacing value of 0. The clear after the move gives the next
                // packet a known empty start.
                result.Packets.push_back(std::move(packet));
                packet.clear();
            }
        }
    }
    return result;
}

namespace {

// The last 65 KiB of the file, and the whole pages in it from the end backward: Visit(page) returns true to
// stop.
template <class TVisit> void VisitTailPages(TStream& File, int64_t FileSize, TVisit&& Visit) {
    // A page of the largest size, 65307 bytes, that ends with the file still fits in this stretch;
    // a shorter file is read from its start.
    const int64_t start = std::max<int64_t>(FileSize - LargestPage, 0);
    std::vector<uint8_t> tail(static_cast<size_t>(FileSize - start));
    File.Seek(start, TSeekOrigin::soBeginning);
    const int32_t length = File.Read(tail.data(), static_cast<int32_t>(tail.size()));
    // Starts where a fixed header just fits before the end of what was read, so the header bytes
    // used below stay inside the buffer. Fewer than 27 bytes read means no rounds at all.
    for (int64_t k = int64_t{length} - static_cast<int64_t>(PageHeaderBytes); k >= 0; --k) {
        const uint8_t* page = &tail[static_cast<size_t>(k)];
        // The four letters can also turn up inside packet data, so a match counts only with
        // version byte 0 and with a segment table and body that fit in the bytes read.
        if (!HasBytes(page, "OggS", 4) || page[4] != 0)
            continue;
        const int64_t segments = page[26];
        // Has to come before the sum below, which would otherwise read lacing values past the end
        // of the buffer.
        if (k + static_cast<int64_t>(PageHeaderBytes) + segments > length)
            continue;
        int64_t bodyBytes = 0;
        for (int64_t i = 0; i < segments; ++i)
            bodyBytes += page[PageHeaderBytes + static_cast<size_t>(i)];
        if (k + static_cast<int64_t>(PageHeaderBytes) + segments + bodyBytes > length)
            continue;
        if (Visit(page))
            return;
    }
}

} // namespace

// A page of another stream leaves the value at -1, as does a page on which no packet ends, so the
// scan goes on to earlier pages in both cases.
int64_t LastOggGranule(TStream& File, int64_t FileSize, uint32_t Serial) {
    int64_t granule = -1;
    VisitTailPages(File, FileSize, [&](const uint8_t* Page) {
        // A page on which no packet ends carries -1.
        if (GetLE32(Page + 14) == Serial)
            granule = static_cast<int64_t>(GetLE64(Page + 6));
        return granule != -1;
    });
    return granule;
}

bool OggTailHasOtherStream(TStream& File, int64_t FileSize, uint32_t Serial) {
    bool other = false;
    VisitTailPages(File, FileSize, [&](const uint8_t* Page) {
        other = GetLE32(Page + 14) != Serial;
        return other;
    });
    return other;
}

// Offset grows by at least the 27 header bytes each round, so the walk ends even on pages with
// empty bodies. Bodies are jumped over, apart from the few bytes kept as Head.
std::vector<TOggLink> OggLinks(TStream& File, int64_t Offset, int64_t FileSize, size_t HeadBytes) {
    std::vector<TOggLink> links;
    std::array<uint8_t, PageHeaderBytes + 255> header{};
    while (Offset + static_cast<int64_t>(PageHeaderBytes) <= FileSize) {
        File.Seek(Offset, TSeekOrigin::soBeginning);
        if (File.Read(header.data(), PageHeaderBytes) != static_cast<int32_t>(PageHeaderBytes) ||
            !HasBytes(header.data(), "OggS", 4))
            break;
        const int32_t segments = header[26];
        if (File.Read(&header[PageHeaderBytes], segments) != segments)
            break;
        int64_t bodyBytes = 0;
        for (int32_t i = 0; i < segments; ++i)
            bodyBytes += header[PageHeaderBytes + static_cast<size_t>(i)];
        const int64_t body = Offset + static_cast<int64_t>(PageHeaderBytes) + segments;
        // A last page cut off by the end of the file is left out, and its granule position with
        // it.
        if (body + bodyBytes > FileSize)
            break;
        const uint32_t serial = GetLE32(&header[14]);
        const auto granule = static_cast<int64_t>(GetLE64(&header[6]));
        // Flag 2 marks the first page of a logical stream. Pages whose serial has had no such page
        // yet match no link and are passed over.
        if ((header[5] & 2) != 0) {
            TOggLink link;
            link.Serial = serial;
            // The file position is already at the body, right behind the segment table, so Head is
            // read without another seek.
            link.Head.resize(
                static_cast<size_t>(std::min<int64_t>(bodyBytes, static_cast<int64_t>(HeadBytes))));
            File.Read(link.Head.data(), static_cast<int32_t>(link.Head.size()));
            links.push_back(std::move(link));
        }
        // The latest link of that serial: a serial may come again in a later link.
        for (auto link = links.rbegin(); link != links.rend(); ++link) {
            if (link->Serial == serial) {
                // A page that ends no packet must not wipe out the position an earlier page gave.
                if (granule != -1)
                    link->LastGranule = granule;
                break;
            }
        }
        Offset = body + bodyBytes;
    }
    return links;
}

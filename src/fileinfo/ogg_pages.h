// The Ogg page layer as the header readers need it: the first packets of a file's first logical stream,
// the granule position of that stream's last page, and the links of a chained file, read without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TStream;

struct TOggPackets {
    // Serial number of the first page's logical stream.
    uint32_t Serial = 0;
    // The stream's first packets, whole, each cut at the limit it was read with.
    std::vector<std::vector<uint8_t>> Packets;
};

// Reads pages from Offset while they belong to the first page's stream, until Count packets are whole or
// the pages end (a page that is not whole ends them). No packet grows beyond MaxBytes.
TOggPackets FirstOggPackets(TStream& File, int64_t Offset, size_t Count, size_t MaxBytes);

// The granule position of the last whole page of stream Serial that ends a packet, found within the last
// 65 KiB of the file (the largest page there is); -1 when there is none.
int64_t LastOggGranule(TStream& File, int64_t FileSize, uint32_t Serial);

// True when a whole page of another stream than Serial lies within the last 65 KiB of the file: the file is
// a chain of streams one after another (as joining files end to end makes).
bool OggTailHasOtherStream(TStream& File, int64_t FileSize, uint32_t Serial);

// One logical stream of a chain: the start of its first packet and its last granule position (-1 when none
// of its pages ends a packet).
struct TOggLink {
    uint32_t Serial = 0;
    std::vector<uint8_t> Head;
    int64_t LastGranule = -1;
};

// Every stream that begins in the file from Offset on, in order, from a walk over every page header; the
// walk ends at the first bytes that are not a whole page. Head keeps at most HeadBytes bytes.
std::vector<TOggLink> OggLinks(TStream& File, int64_t Offset, int64_t FileSize, size_t HeadBytes);

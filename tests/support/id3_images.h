// Byte images of ID3 tags for tests: a leading ID3v2 tag of a chosen total size and a 128-byte ID3v1 tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An ID3v2.3 tag of exactly TotalSize bytes (at least 10, or 20 with a footer): a title frame when it fits,
// then zero padding. With a footer the header's flag says so (the footer is a version 2.4 feature).
std::vector<uint8_t> ID3v2TagImage(uint32_t TotalSize, bool WithFooter = false);

struct TID3v1Fields {
    // Bytes as stored, cut to their field sizes.
    std::string SongName{}, Artist{}, Album{}, Year{}, Comment{};
    int Track = -1; // -1: version 1.0 tag (30-byte comment)
    uint8_t Genre = 255;
};

std::vector<uint8_t> ID3v1TagImage(const TID3v1Fields& Fields);

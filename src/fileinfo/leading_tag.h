// The size of an ID3v2 tag at the start of a file, which the Ogg Vorbis and MP3 readers step over.
#pragma once

#include <cstdint>

class TStream;

// Reads 10 bytes at the stream's position 0. The tag's whole size (header, body and a footer when flagged);
// 0 when there is no tag or the size exceeds FileSize.
int32_t LeadingTagSize(TStream& File, int64_t FileSize);

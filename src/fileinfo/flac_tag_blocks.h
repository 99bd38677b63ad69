// Writing a FLAC file's tag blocks: its VORBIS_COMMENT, PICTURE and PADDING blocks are replaced by the given
// ones and an 8 KiB PADDING block, so that taggers can edit the tag later without rewriting the audio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Comment is the VORBIS_COMMENT block's body without its framing bit, Pictures the PICTURE blocks' bodies;
// the other blocks keep their order. Written in place when the new blocks fit where the old ones were (the
// padding then takes the rest), else the file is written anew beside itself and renamed over it. Raises
// ETagError when the file is no FLAC file, is damaged or cannot be written; a picture too large for a FLAC
// block (16 MiB) is left out.
void WriteFlacTagBlocks(const std::string& FileName, const std::vector<uint8_t>& Comment,
                        const std::vector<std::vector<uint8_t>>& Pictures);

// The body of the file's VORBIS_COMMENT block (empty when it has none), for its vendor string.
std::vector<uint8_t> FlacCommentBlock(const std::string& FileName);

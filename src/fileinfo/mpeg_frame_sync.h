// Finding the first real frame of an MPEG audio stream behind junk: a frame header that the next frames
// follow with the same version, layer and sample rate, as players check it. Serves the MP3 decoder and the
// file list's stream information alike; free-format frames are measured by the distance to the next one.
#pragma once

#include <cstdint>

struct TMpegFrameHeader {
    int32_t Version = 0; // 1 for MPEG-1, 2 for MPEG-2, 25 for MPEG-2.5
    int32_t Layer = 0;   // 1, 2 or 3
    int32_t SampleRate = 0;
    int32_t Bitrate = 0; // kbit/s; 0 for a free-format frame
    bool Padding = false;
    bool Mono = false;
    // Bytes of the frame with its header; 0 for a free-format frame until measured.
    int32_t Length = 0;
};

// The header at Data (at least 4 bytes); false when the bytes are not one.
bool ReadMpegFrameHeader(const uint8_t* Data, TMpegFrameHeader& Header);

struct TMpegStreamStart {
    int64_t Offset = -1; // -1 when no stream starts within the search
    TMpegFrameHeader Header;
};

// The first frame at or after From that two more frames follow alike, looked for up to SearchLimit bytes
// after From. When Data holds the whole stream, frames that end with it count too (a stream of one or two
// frames); a part of the stream has more after it.
TMpegStreamStart FindMpegStream(const uint8_t* Data, int64_t Size, int64_t From, int64_t SearchLimit,
                                bool WholeStream);

// Sample frames per frame of the header's version and layer.
int32_t SamplesPerMpegFrame(const TMpegFrameHeader& Header);
// kbit/s: the header's own, or for a free-format frame what its measured length carries.
int32_t MpegFrameBitrate(const TMpegFrameHeader& Header);

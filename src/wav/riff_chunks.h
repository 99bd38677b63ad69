// The kinds of WAV data the reader and the writer tell apart (TWavType), over the RIFF WAVE layout and its
// chunk walk (fileinfo/wave_chunks.h), which the file list shares.
#pragma once

#include "fileinfo/wave_chunks.h"

#include <cstdint>

// The first five are the kinds of old; the others are read as 16-bit PCM.
enum TWavType {
    wtUnsupported = 0,
    wtPCM = 1,
    wtDVIADPCM = 2,
    wtMSADPCM = 3,
    wtACM = 4,
    wtFloat = 5,
    wtALaw = 6,
    wtMuLaw = 7
};

// The kind a format tag stands for: 1 PCM, 17 IMA ADPCM, 2 Microsoft ADPCM, 85 MPEG layer 3, 3 float, 6
// A-law, 7 mu-law. An extensible format is given by its sub-format's tag (TWaveHeader::CodingTag).
TWavType WavTypeOfTag(uint16_t FormatTag);

// The kind of the file a walk went through: wtUnsupported unless it reached the data.
inline TWavType WavTypeOf(const TWaveHeader& Header) {
    return Header.DataFound ? WavTypeOfTag(Header.CodingTag()) : wtUnsupported;
}

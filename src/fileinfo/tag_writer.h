// Writing TTagModel onto a finished file by its target format, replacing the tag it has: MP3 (ID3v2 at the
// front, any ID3v1 at the end left as it is), Ogg Vorbis and Opus comments with METADATA_BLOCK_PICTURE, FLAC
// VORBIS_COMMENT and PICTURE blocks with padding, WAV LIST/INFO, M4A atoms.
#pragma once

#include "fileinfo/tag_format.h"
#include "fileinfo/tag_model.h"

#include <string>

enum class TId3v2Version { None, V23, V24 };

struct TTagWriteOptions {
    // ID3v2.3 by default: the widest player support.
    TId3v2Version Id3v2 = TId3v2Version::V23;
    // The program named in ENCODER (TSSE in ID3v2, ISFT in WAV, the encoder atom in M4A) in place of the
    // source's; empty leaves ENCODER out.
    std::string Encoder;
};

// Whether WriteTags takes the format.
bool CanWriteTags(TTagFormat Format);

// Raises ETagError ("Cannot write the tags of \"<path>\". <reason>") when the format is not one it writes,
// the file is not of the format, is damaged or cannot be written.
void WriteTags(const std::string& FileName, TTagFormat Format, const TTagModel& Tags,
               const TTagWriteOptions& Options = {});

// Reading a file's whole tag into TTagModel, through TagLib for every container it knows: MP3 (ID3v2 first,
// then APEv2, then ID3v1 for fields still empty), Ogg Vorbis, Opus and FLAC comments with their pictures, WAV
// LIST/INFO and "id3 " chunks, MP4, ASF, APE, WavPack and AIFF.
#pragma once

#include "fileinfo/tag_model.h"

#include <string>

// An empty model when the file has no tag, is of no known format or is too damaged to read. Raises
// EFOpenError when the file cannot be opened.
TTagModel ReadTags(const std::string& FileName);

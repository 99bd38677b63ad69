// Which tag container a file holds, told by its first bytes rather than its name (outputs are tagged under
// a temporary name).
#pragma once

#include <string>

enum class TTagFormat {
    Unknown,
    Mp3,
    OggVorbis,
    Opus,
    OggFlac,
    Flac,
    Wav,
    Aiff,
    Mp4,
    Asf,
    Ape,
    WavPack,
    Musepack
};

// Unknown when the file's start matches no known format; an MP3 without a leading tag is known by its frame
// sync, or else by its ".mp3" extension. Raises EFOpenError when the file cannot be opened.
TTagFormat TagFormatOf(const std::string& FileName);

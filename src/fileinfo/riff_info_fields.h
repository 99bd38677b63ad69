// The RIFF LIST/INFO fields the program maps to its keys, and the text rule of INFO chunks: they carry no
// character set, so the program writes UTF-8 (as ffmpeg does) and reads UTF-8 where the bytes are UTF-8,
// else the older programs' Latin-1.
#pragma once

#include <array>

struct TRiffInfoField {
    const char* Id;
    const char* Key;
    // Read only: a second ID some programs write for the same field.
    bool ReadOnly;
};

inline constexpr std::array<TRiffInfoField, 10> RiffInfoFields{{
    {"INAM", "TITLE", false},
    {"IART", "ARTIST", false},
    {"IPRD", "ALBUM", false},
    {"ICRD", "DATE", false},
    {"ITRK", "TRACKNUMBER", false},
    {"IPRT", "TRACKNUMBER", true},
    {"IGNR", "GENRE", false},
    {"ICMT", "COMMENT", false},
    {"ICOP", "COPYRIGHT", false},
    {"ISFT", "ENCODER", false},
}};

// Makes TagLib's INFO texts follow the rule above; safe to call any number of times.
void UseUtf8RiffInfoTexts();

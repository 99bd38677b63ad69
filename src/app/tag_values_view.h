// TTagValues as a view of a row's TTagModel: the tag window's seven fields (and the MP3 encoder's ID3v1
// texts) read from the model and written into it.
#pragma once

#include "app/tag_values.h"
#include "fileinfo/tag_model.h"

#include <array>
#include <string>
#include <utility>

// Each of the seven texts with the model's key it stands for.
inline const std::array<std::pair<const char*, std::string TTagValues::*>, 7> TagValueKeys{{
    {"TITLE", &TTagValues::Title},
    {"ARTIST", &TTagValues::Artist},
    {"ALBUM", &TTagValues::Album},
    {"DATE", &TTagValues::Year},
    {"TRACKNUMBER", &TTagValues::Track},
    {"COMMENT", &TTagValues::Comment},
    {"GENRE", &TTagValues::Genre},
}};

// The first value of each field; several artists read as one text, joined by "; ".
TTagValues TagValuesOf(const TTagModel& Tags);

// The non-empty texts replace the fields they name, the rest of the model staying as it is. A text equal to
// what TagValuesOf shows leaves its field alone (so several artists stay several), and a track of "0" (an
// ID3v1 tag without a track number) is no track.
void ApplyTagValues(TTagModel& Tags, const TTagValues& Values);

// A model of exactly the seven texts, for an MP3 whose ID3v2 tag must carry what its ID3v1 tag does.
TTagModel TagModelOf(const TTagValues& Values);

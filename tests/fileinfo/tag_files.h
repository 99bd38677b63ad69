// Fixtures of the tag tests: short untagged audio files of each target format (made by ffmpeg, or by LAME
// with an encoder-style ID3v1 tag for MP3), a 300 x 300 JPEG cover, and a tag that uses every kind of field.
#pragma once

#include "fileinfo/tag_format.h"
#include "fileinfo/tag_model.h"
#include "support/scratch_files.h"
#include "support/tag_peers.h"

#include <string>

// Empty when the format cannot be made here (no ffmpeg).
std::string UntaggedAudio(const TScratchDir& Dir, const std::string& Name, TTagFormat Format);
// The ID3v1 tag the MP3 fixture ends with.
std::vector<uint8_t> EncoderId3v1Tag();
// Empty when ffmpeg is missing.
const std::vector<uint8_t>& CoverJpeg();

// Non-Latin text, two artists, totals, ReplayGain, MusicBrainz, a key of its own and the front cover.
TTagModel FullTag();

// Key -> values, so tags compare whatever the order of their fields.
TPeerTags FieldMap(const TTagModel& Tags);

// What a row's finished file is given before its rename: the tag model its target writes, how it writes it,
// and the notes of what was left out; written on the commit's thread, so it holds only values.
#pragma once

#include "app/tag_values.h"
#include "fileinfo/tag_format.h"
#include "fileinfo/tag_writer.h"

#include <string>
#include <vector>

struct TRowTags {
    TTagModel Tags;
    // Unknown for a target whose files the program does not tag.
    TTagFormat Format = TTagFormat::Unknown;
    TTagWriteOptions Options;
    // The texts the MP3 encoder writes as its ID3v1 tag.
    TTagValues EncoderTag;
    // Pictures left out, and the like; the row shows them.
    std::vector<std::string> Notes;
};

struct TRowTagOutcome {
    // The write's failure ("Cannot write the tags of ..."), empty when the tags were written.
    std::string Error;
    std::vector<std::string> Notes;
};

// The tag container of a target's files, by the target's name ("mp3", "flac" ...).
TTagFormat TagFormatOfTarget(const std::string& Name);

// Writes Tags onto the finished file at WritePath, when it is a regular file. A WAV file gets a LIST/INFO
// chunk only for tag fields; one that grew into RF64, which TagLib cannot tag, keeps its audio untagged with
// a note.
TRowTagOutcome WriteRowTags(const std::string& WritePath, const TRowTags& Tags);

// The kinds of source file the program converts, one entry per extension: the window's component that
// reads its audio, the file list's length and description, and the tag "Copy from original" takes from it.
// The file list and the three targets look a file up here; a new kind is one more entry.
#pragma once

#include "app/tag_values.h"

#include <optional>
#include <string>

class TConversionEngine;
class TAudioFileIn;

struct TSourceHeader {
    // The playing time in seconds, nothing when the header is unusable.
    std::optional<double> PlayTime;
    // The file list's "format" text, empty when the header is unusable.
    std::string Description;
    // Why the header is unusable, as its reader says; empty where the reader gives no reason.
    std::string Refusal;
};

struct TSourceKind {
    const char* Extension;
    // The engine's reader of this kind; null for a kind that is decoded into a staging stream first.
    TAudioFileIn* (*Reader)(TConversionEngine& Engine);
    // What the file list shows of the file, from one read of its header.
    struct TSourceHeader (*ReadHeader)(const std::string& Path);
    // The file's own tag; nothing when it holds none.
    std::optional<TTagValues> (*ReadTag)(const std::string& Path);
};

// Why the file list does not keep a file of this header: its own refusal, or that it is too short to convert.
std::string RefusalOf(const TSourceHeader& Header);

// The kind of Path by its extension, compared exactly; null for a file of no kind the program reads.
const TSourceKind* SourceKindOf(const std::string& Path);

// The kinds of source file the program converts, one entry per extension: the window's component that
// reads its audio, and the file list's length and description. Every kind's tag is read by ReadTags.
// The file list and the three targets look a file up here; a new kind is one more entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
    // Lower case.
    const char* Extension;
    // The engine's reader of this kind; null for a kind that is decoded into a staging stream first.
    TAudioFileIn* (*Reader)(TConversionEngine& Engine);
    // What the file list shows of the file, from one read of its header.
    struct TSourceHeader (*ReadHeader)(const std::string& Path);
};

// Why the file list does not keep a file of this header: its own refusal, or that it is too short to convert.
std::string RefusalOf(const TSourceHeader& Header);

// Every kind, in the order of the table.
std::vector<const TSourceKind*> SourceKinds();

// The kind of Path by its extension in any letter case; null for a file of no kind the program reads.
const TSourceKind* SourceKindOf(const std::string& Path);

// The command line of quillaphonetix-cli: its options, their parsing and the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line the program cannot take; its text says why.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options as given. A choice holds the name of its item in the model's item list (option_items.h);
// what is not given stays as the window starts.
struct TCliOptions {
    std::string Format = "wav";
    std::optional<std::string> OutputDir;
    // WAV page
    std::optional<std::string> Bits, Channels, Rate, WavType;
    // MP3 page
    std::optional<std::string> Bitrate, Mp3Channels, Mp3Rate;
    std::optional<int32_t> Quality, VbrQuality, VbrMin, VbrMax;
    bool Vbr = false, Copyright = false, Crc = false, NoOriginal = false, VbrHeader = false;
    // Tag window; any text given turns "Use tags" on.
    std::optional<std::string> Title, Artist, Album, Year, Track, Comment, Genre;
    bool FilenameAsTitle = false, IncrementTrack = false, CopyTags = false;
    // Ogg page
    std::optional<int32_t> OggQuality;
    std::optional<std::string> OggNominal, OggMax, OggMin, OggChannels;
    // FLAC and Opus pages
    std::optional<int32_t> FlacLevel, OpusBitrate;
    std::optional<std::string> OpusMode, OpusChannels;
    // Files: folders among them, the folder tree kept, existing outputs, a list of names to read
    bool KeepTree = false;
    // With KeepTree, the folder that files named one by one keep their folders below.
    std::optional<std::string> Base;
    std::optional<std::string> Existing;
    std::optional<std::string> FilesFrom;
    bool NulSeparated = false;
    // Running
    int32_t Jobs = 0; // 0: the number of processors
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Files;

    bool UsesTags() const { return Title || Artist || Album || Year || Track || Comment || Genre; }
};

// Raises TUsageError for an unknown option, a missing or malformed value, or neither a file nor a list.
TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments);

std::string HelpText();

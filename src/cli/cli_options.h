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

// One option as --help, the usage checks and the shell completions show it.
struct TOptionSpec {
    std::string Short; // "-f", or empty
    std::string Long;  // "--format"
    // What its value is called ("DIR", "N"); empty for a flag.
    std::string Value;
    // The values it takes, for a choice; empty for any other.
    std::vector<std::string> Choices;
    std::string Help;
    std::string Group;
    // The formats (names of the output format items) it applies to; empty: every one.
    std::vector<std::string> Formats;
    // What it sets, shared with the options of other formats that set the same ("bitrate", "channels").
    std::string Kind;
    // Its value names a file or a folder.
    bool TakesPath = false;
};

// The options as given. A choice holds the name of its item in the model's item list (option_items.h),
// lowercased; what is not given stays as the window starts.
struct TCliOptions {
    // None given: the window's first, wav, unless --settings gives one.
    std::optional<std::string> Format;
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
    std::optional<std::string> Id3v2;
    bool CoverFromFolder = false, NoEncoderTag = false;
    std::optional<int32_t> MaxPictureKb;
    // Ogg page
    std::optional<int32_t> OggQuality;
    std::optional<std::string> OggNominal, OggMax, OggMin, OggChannels;
    // FLAC and Opus pages
    std::optional<int32_t> FlacLevel, OpusBitrate;
    std::optional<std::string> OpusMode, OpusChannels;
    // M4a page
    std::optional<int32_t> AacBitrate;
    std::optional<std::string> M4aChannels;
    // Files: folders among them, the folder tree kept, existing outputs, a list of names to read
    bool KeepTree = false;
    // With KeepTree, the folder that files named one by one keep their folders below.
    std::optional<std::string> Base;
    std::optional<std::string> Existing;
    // Loudness: ReplayGain tags, what makes an album, the volume adjusted
    std::optional<std::string> ReplayGain, AlbumBy, Normalize;
    std::optional<std::string> FilesFrom;
    // The "Output name" pattern.
    std::optional<std::string> Name;
    bool NulSeparated = false;
    // Where the defaults come from: a settings file, "window" for the window's own; none when not given.
    std::optional<std::string> Settings;
    // Running and reporting
    std::optional<int32_t> Jobs; // none: the number of processors
    bool Quiet = false;
    bool ErrorsOnly = false;
    bool DryRun = false;
    // A file whose decoder skipped damaged frames fails instead of being done with a warning.
    bool Strict = false;
    std::string Report = "text";
    std::optional<std::string> Completion;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Files;
    // The long names of the options given that apply to some formats only: with --settings and no
    // --format, they are checked once the file has given the format.
    std::vector<std::string> FormatOptions;

    bool UsesTags() const { return Title || Artist || Album || Year || Track || Comment || Genre; }
};

// The largest --max-picture-kb: 1 GiB.
constexpr int32_t MaxPictureKb = 1 << 20;

// Raises TUsageError for an unknown or ambiguous option, a missing or malformed value, an option of another
// format than the one chosen (left to WithSettings when --settings may give the format), or neither a file
// nor a list. Long options may be shortened to any prefix that names one of them; choices take their values
// in any case.
TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments);

// Raises TUsageError for an option of FormatOptions that does not apply to the format chosen, naming the
// chosen format's own where it has one.
void CheckFormatOptions(const TCliOptions& Options);

// Every option, in the order of --help.
const std::vector<TOptionSpec>& OptionSpecs();

// At most 80 columns a line.
std::string HelpText();

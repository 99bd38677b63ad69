/*
 * Turns the arguments of the command line into TCliOptions and writes the help text. MakeParser is
 * the one place where options are defined: each entry goes both to a CLI11 parser, which stores
 * the values, and to a list of TOptionSpec. OptionSpecs keeps one such list for the whole run, and
 * the argument preparation, the format check and HelpText all read it. ParseCommandLine rewrites
 * the arguments, parses them, refuses what is left over and then checks that options of a single
 * target fit the chosen format. Wrong usage leaves as TUsageError.
 */
#include "cli/cli_options.h"

#include "app/option_items.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <tuple>

namespace {

constexpr const char* ProgramName = "quillaphonetix-cli";

std::string Joined(const std::vector<std::string>& Items, const std::string& Separator) {
    // The separator goes in front of an item once there is text, so none stands at either end, and
    // an empty list gives an empty string.
    std::string text;
    for (const std::string& item : Items)
        text += (text.empty() ? "" : Separator) + item;
    return text;
}

// The names a choice takes: every item the conversion honours.
std::vector<std::string> Names(const TOptionItems& Items) {
    // The order of Items is kept; the message for VBR bitrates in MakeParser quotes the first and
    // the last name as the ends of the list.
    std::vector<std::string> names;
    for (const TOptionItem& item : Items)
        if (!item.Name.empty())
            names.push_back(item.Name);
    return names;
}

// Checks a value against the names of Items; the parser puts "--option: " before the text.
CLI::Validator OneOf(const TOptionItems& Items) {
    // The check owns a copy of the names, because the parser calls it long after this function has
    // returned. An empty string as the result means that the value is accepted.
    const std::vector<std::string> names = Names(Items);
    return CLI::Validator(
        [names](std::string& Value) {
            if (std::find(names.begin(), names.end(), Value) != names.end())
                return std::string();
            return "'" + Value + "' is not one of " + Joined(names, ", ");
        },
        "");
}

// True only when the whole text is one number. For "12" stoi uses 2 of 2 characters; for "12k" it
// uses 2 of 3, so the result is false although Value already holds 12. Text without digits or
// beyond the range of int makes stoi throw and leaves Value alone. Leading spaces and a sign are
// accepted, as stoi takes them.
bool ParseInteger(const std::string& Text, int32_t& Value) {
    size_t used = 0;
    try {
        Value = std::stoi(Text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used != 0 && used == Text.size();
}

CLI::Validator Between(int32_t Low, int32_t High) {
    return CLI::Validator(
        [Low, High](std::string& Value) {
            // Both ends belong to the range, and the comparison is reached only after the text was
            // read whole.
            int32_t number = 0;
            if (ParseInteger(Value, number) && number >= Low && number <= High)
                return std::string();
            return "'" + Value + "' is not a number from " + std::to_string(Low) + " to " +
                   std::to_string(High);
        },
        "");
}

// Lowercases a choice's value, then checks it against the names of Items.
CLI::Validator OneOfAnyCase(const TOptionItems& Items) {
    const CLI::Validator check = OneOf(Items);
    return CLI::Validator(
        [check](std::string& Value) {
            // Value is changed in place, and the parser keeps that change because this validator
            // is attached with transform; check would work on a copy. The cast to unsigned char is
            // needed because tolower is undefined for negative values.
            std::transform(Value.begin(), Value.end(), Value.begin(),
                           [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
            // The inner check gets a copy, so nothing but the lower casing can alter the stored
            // value.
            std::string copy = Value;
            return check(copy);
        },
        "");
}

// The options and their help lines, each in its page's group; adding one is a line here and, when the
// window has it, a line in ApplyOptions. The options store into the TCliOptions, which outlives the table;
// each is also described in the list of specs that --help, the checks and the completions read.
class TOptionTable {
public:
    // The table and the store functions it hands to App keep references. Options must therefore
    // stay in place until App has parsed, as the local one in ParseCommandLine does.
    TOptionTable(CLI::App& App, TCliOptions& Options, std::vector<TOptionSpec>& Specs)
        : FApp(App), FOptions(Options), FSpecs(Specs) {}

    // Options added from now on are in Name's group and apply to Formats (empty: to every format).
    void Group(const std::string& Name, std::vector<std::string> Formats = {}) {
        FGroup = Name;
        FFormats = std::move(Formats);
    }

    // The spec of the option added last.
    TOptionSpec& Last() { return FSpecs.back(); }

    // Field is a pointer to a member, so one function serves all optional texts. The store runs
    // only when the option is given, which keeps an absent option apart from one given with empty
    // text; the tag options depend on that difference.
    CLI::Option* Text(const std::string& Names, std::optional<std::string> TCliOptions::*Field,
                      const std::string& Help, const std::string& Value = "TEXT") {
        return Valued(Names, Help, Value,
                      [&Options = FOptions, Field](const std::string& Text) { Options.*Field = Text; });
    }

    CLI::Option* Choice(const std::string& Names, std::optional<std::string> TCliOptions::*Field,
                        const TOptionItems& Items, const std::string& Help) {
        // The empty Value keeps a type name out of the parser, while Valued still files the option
        // as one that takes a value. With transform the lower-cased name is what gets stored.
        CLI::Option* option = Text(Names, Field, Help, "")->transform(OneOfAnyCase(Items));
        // The parameter Names hides the function of that name, hence the leading colons.
        Last().Choices = ::Names(Items);
        return option;
    }

    // The limits also make the value's label in the help: 0 and 8 give "0..8".
    CLI::Option* Number(const std::string& Names, std::optional<int32_t> TCliOptions::*Field, int32_t Low,
                        int32_t High, const std::string& Help) {
        return Integer(Names, Field, Help, std::to_string(Low) + ".." + std::to_string(High),
                       Between(Low, High));
    }

    // Check takes only what ParseInteger reads whole.
    CLI::Option* Integer(const std::string& Names, std::optional<int32_t> TCliOptions::*Field,
                         const std::string& Help, const std::string& Value, const CLI::Validator& Check) {
        return Valued(Names, Help, Value,
                      [&Options = FOptions, Field](const std::string& Text) {
                          // The result of ParseInteger needs no test here: the parser runs Check
                          // before it calls the store function, so only text that was accepted
                          // arrives.
                          int32_t value = 0;
                          ParseInteger(Text, value);
                          Options.*Field = value;
                      })
            ->check(Check);
    }

    CLI::Option* Flag(const std::string& Names, bool TCliOptions::*Field, const std::string& Help) {
        // The empty Value marks the option as a flag. Normalized relies on it to know that the
        // next argument is not a value.
        Describe(Names, Help, "");
        // With the override disabled, a flag cannot be given a value of its own such as "=false".
        return FApp.add_flag(Names, FOptions.*Field, Help)->disable_flag_override()->group(FGroup);
    }

    CLI::Option* Valued(const std::string& Names, const std::string& Help, const std::string& Value,
                        const std::function<void(const std::string&)>& Store) {
        // An empty Value would mark a flag in the spec, so a placeholder takes its place. The spec
        // is filed here, which is why Last() refers to this option right after the call.
        Describe(Names, Help, Value.empty() ? "VALUE" : Value);
        // Given twice, the last one holds.
        return FApp.add_option_function<std::string>(Names, Store, Help)
            ->type_name(Value)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->group(FGroup);
    }

private:
    void Describe(const std::string& Names, const std::string& Help, const std::string& Value) {
        TOptionSpec spec;
        const size_t comma = Names.find(',');
        // "-f,--format" is split at the comma into "-f" and "--format". A name without a comma,
        // such as "--base", is all Long and leaves Short empty.
        spec.Short = comma == std::string::npos ? "" : Names.substr(0, comma);
        spec.Long = comma == std::string::npos ? Names : Names.substr(comma + 1);
        spec.Value = Value;
        spec.Help = Help;
        spec.Group = FGroup;
        spec.Formats = FFormats;
        FSpecs.push_back(std::move(spec));
    }

    CLI::App& FApp;
    TCliOptions& FOptions;
    std::vector<TOptionSpec>& FSpecs;
    // The heading of the options added before the first call of Group.
    std::string FGroup = "Options";
    std::vector<std::string> FFormats;
};

// Specs are filed in the order of the calls below, which is also the order of the help. The
// returned parser writes into Options, so Options has to outlive its use.
std::unique_ptr<CLI::App> MakeParser(TCliOptions& Options, std::vector<TOptionSpec>& Specs) {
    auto app = std::make_unique<CLI::App>("", ProgramName);
    // Called without a name, this removes the help option that CLI11 adds by itself, so that -h
    // and --help can be an ordinary flag of the table.
    app->set_help_flag();
    // Unknown arguments are collected instead of raising an error; ParseCommandLine then words the
    // message itself.
    app->allow_extras();
    TOptionTable table(*app, Options, Specs);
    using O = TCliOptions;

    table
        .Valued("-f,--format", "target format (default wav)", "FORMAT",
                [&Options](const std::string& Text) { Options.Format = Text; })
        ->transform(OneOfAnyCase(OutputFormatItems()));
    // Valued knows nothing of the names allowed, so the spec gets them here; without them the help
    // would show only the word FORMAT.
    table.Last().Choices = Names(OutputFormatItems());
    table
        .Text("-o,--output-dir", &O::OutputDir,
              "output folder, made when missing (default: the current folder)", "DIR")
        ->check(CLI::Validator(
            // An empty folder would put every file into the root folder.
            [](std::string& Value) { return Value.empty() ? "the output folder must not be empty" : ""; },
            ""));
    table.Last().TakesPath = true;
    table.Text("--settings", &O::Settings,
               "the defaults of a settings file: every value the window remembers that an option here "
               "sets, where the command line gives none; 'window' for the window's own file (default: "
               "none, the defaults shown here)",
               "FILE");
    table.Last().TakesPath = true;
    table
        .Valued("-j,--jobs", "files converted at the same time (default: the number of processors)", "N",
                [&Options](const std::string& Text) {
                    // The range check attached below runs before this store, so 0, 257 or text
                    // never arrives and the zero is always replaced.
                    int32_t jobs = 0;
                    ParseInteger(Text, jobs);
                    Options.Jobs = jobs;
                })
        ->check(Between(1, 256));
    table.Flag("-q,--quiet", &O::Quiet, "no progress line and no summary");
    table.Flag("--errors-only", &O::ErrorsOnly, "report only the files that failed or were skipped");
    table.Flag("--dry-run", &O::DryRun, "say what would be written, write nothing");
    table.Flag("--strict", &O::Strict,
               "a file with damaged frames fails instead of being done with a warning");
    table
        .Valued("--report",
                "the lines on standard output: text, or jsonl for one JSON object a file "
                "(default text)",
                "KIND", [&Options](const std::string& Text) { Options.Report = Text; })
        ->transform(CLI::Validator(
            [](std::string& Value) {
                // Lower case is stored because TBatchConverter compares the value with "jsonl"
                // exactly; "JSONL" would otherwise be accepted and then treated as text.
                std::transform(Value.begin(), Value.end(), Value.begin(),
                               [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
                return Value == "text" || Value == "jsonl" ? std::string()
                                                           : "'" + Value + "' is not one of text, jsonl";
            },
            ""));
    table.Last().Choices = {"text", "jsonl"};
    // Letter case counts for this choice: "bash" is taken, "Bash" is refused.
    table.Text("--completion", &O::Completion, "prints the completion script of SHELL", "SHELL")
        ->transform(CLI::Validator(
            [](std::string& Value) {
                return Value == "bash" || Value == "zsh" || Value == "fish"
                           ? std::string()
                           : "'" + Value + "' is not one of bash, zsh, fish";
            },
            ""));
    table.Last().Choices = {"bash", "zsh", "fish"};
    table.Flag("-h,--help", &O::Help, "this text");
    table.Flag("--version", &O::Version, "the program's version");

    table.Group("Files");
    table.Flag("--keep-tree", &O::KeepTree,
               "files found in a folder given keep its tree under the output folder");
    table.Text("--base", &O::Base,
               "with --keep-tree, files named one by one keep their folders below DIR (default: the longest "
               "folder common to them)",
               "DIR");
    table.Choice("--existing", &O::Existing, ExistingOutputItems(),
                 "an output that exists: replaced (default), skipped, or kept beside NAME (2).EXT");
    table.Text("--files-from", &O::FilesFrom, "also the files named in FILE, one a line (- standard input)",
               "FILE");
    table.Last().TakesPath = true;
    table.Flag("-0,--null", &O::NulSeparated, "the names of --files-from end with NUL characters, not lines");
    table.Text("--name", &O::Name,
               "each output's name below the output folder: {name} the file's, tag fields in braces "
               "({artist}/{album}/{tracknumber:02} - {title}), \"/\" making folders (default {name})",
               "PATTERN");

    table.Group("Loudness");
    table.Choice("--replaygain", &O::ReplayGain, ReplayGainItems(),
                 "measures each file while converting and writes its ReplayGain tags: off (default), the "
                 "track's, or the track's and its album's");
    table.Choice("--album-by", &O::AlbumBy, AlbumGroupingItems(),
                 "with --replaygain album or --normalize album, an album is the files of one folder "
                 "(default) or of one ALBUM and ALBUMARTIST tag");
    table.Choice("--normalize", &O::Normalize, NormalizeItems(),
                 "brings MP3, Ogg, Opus and M4A outputs to -18 LUFS (peaks at most -1 dBTP): off (default), "
                 "each track to its own gain, or every track of an album to the album's; decodes every file "
                 "twice, the first pass measures; WAV and FLAC outputs are left as they are");

    table.Group("WAV target", {"wav"});
    table.Choice("--bits", &O::Bits, BitsPerSampleItems(),
                 "bits per sample; keep leaves the source's 8, 16, 24 or 32 bits or 32-bit float (8 bits "
                 "become 16 where the rate changes) (default keep)");
    // Kind is a word shared by options of different targets that set the same thing.
    // CheckFormatOptions uses it to name a replacement: --channels given for MP3 leads to
    // --mp3-channels. No other option has the kind "bits", so --bits gets no such hint.
    table.Last().Kind = "bits";
    table.Choice("--channels", &O::Channels, WavChannelItems(), "channels (default keep)");
    table.Last().Kind = "channels";
    table.Choice("--rate", &O::Rate, SamplingFrequencyItems(),
                 "sampling frequency in Hz, or keep for the source's (default 44100)");
    table.Last().Kind = "rate";
    table.Choice("--wav-type", &O::WavType, WavTypeItems(), "PCM (default) or IMA ADPCM");

    table.Group("MP3 target", {"mp3"});
    table.Choice("--bitrate", &O::Bitrate, Mp3BitrateItems(), "constant bitrate in kbit/s (default 128)");
    table.Last().Kind = "bitrate";
    table.Number("--quality", &O::Quality, LowestMp3Quality, HighestMp3Quality,
                 "encoder quality (default 5)");
    table.Flag("--vbr", &O::Vbr, "variable bitrate");
    table.Number("--vbr-quality", &O::VbrQuality, LowestMp3Quality, HighestMp3Quality,
                 "VBR quality (default 5)");
    // --quality carries no Kind, so --ogg-quality given for MP3 is answered with --vbr-quality.
    table.Last().Kind = "quality";
    const std::vector<std::string> bitrates = Names(Mp3BitrateItems());
    // Only the exact text of a listed bitrate passes, so a number between two of them is refused.
    // The message quotes just the first and the last name instead of the whole list.
    const CLI::Validator bitrate(
        [bitrates](std::string& Value) {
            if (std::find(bitrates.begin(), bitrates.end(), Value) != bitrates.end())
                return std::string();
            return "'" + Value + "' is not one of the bitrates " + bitrates.front() + " ... " +
                   bitrates.back();
        },
        "");
    table.Integer("--vbr-min", &O::VbrMin, "lowest VBR bitrate (default 128)", "KBPS", bitrate);
    table.Last().Kind = "lowest bitrate";
    table.Integer("--vbr-max", &O::VbrMax, "highest VBR bitrate (default 192)", "KBPS", bitrate);
    table.Last().Kind = "highest bitrate";
    table.Choice("--mp3-channels", &O::Mp3Channels, Mp3ChannelItems(), "channel mode (default keep)");
    table.Last().Kind = "channels";
    table.Choice("--mp3-rate", &O::Mp3Rate, Mp3SampleRateItems(),
                 "output sample rate in Hz (default: 44100 from WAV files, the source's from others)");
    table.Last().Kind = "rate";
    table.Flag("--copyright", &O::Copyright, "sets the copyright flag");
    table.Flag("--crc", &O::Crc, "adds CRCs");
    table.Flag("--no-original", &O::NoOriginal, "clears the original flag");
    table.Flag("--vbr-header", &O::VbrHeader, "writes a VBR header");
    table.Choice("--id3v2", &O::Id3v2, Id3v2VersionItems(), "ID3v2 tag version, or none (default 2.3)");

    // A group without formats ends the restriction to MP3: the tag options pass the format check
    // for every target.
    table.Group("Tags (any text given turns tags on; an empty one removes the field)");
    table.Text("--title", &O::Title, "title");
    table.Text("--artist", &O::Artist, "artist");
    table.Text("--album", &O::Album, "album");
    table.Text("--year", &O::Year, "year");
    table.Text("--track", &O::Track, "track number", "N");
    table.Text("--comment", &O::Comment, "comment");
    table.Text("--genre", &O::Genre, "genre, a name of the tag window's list or any text");
    table.Flag("--filename-as-title", &O::FilenameAsTitle, "each file's name is its title");
    table.Flag("--increment-track", &O::IncrementTrack, "the track number grows by one for each file");
    table.Flag("--copy-tags", &O::CopyTags, "each source's whole tag is copied into MP3 files");
    table.Flag("--cover-from-folder", &O::CoverFromFolder,
               "a source without a picture gets folder.jpg or cover.jpg beside it as its front cover");
    // Zero is refused; having no limit is expressed by leaving the option out.
    table.Integer("--max-picture-kb", &O::MaxPictureKb,
                  "pictures larger than N KiB are left out (default: no limit)", "N",
                  Between(1, MaxPictureKb));
    table.Flag("--no-encoder-tag", &O::NoEncoderTag, "the program is not named in the ENCODER tag");

    table.Group("Ogg Vorbis target", {"ogg"});
    table.Number("--ogg-quality", &O::OggQuality, LowestOggQuality, HighestOggQuality,
                 "the compression slider (default 20)");
    table.Last().Kind = "quality";
    table.Choice("--ogg-nominal", &O::OggNominal, OggBitrateItems(), "nominal bitrate (default auto)");
    table.Last().Kind = "bitrate";
    table.Choice("--ogg-max", &O::OggMax, OggBitrateItems(), "maximum bitrate (default auto)");
    table.Last().Kind = "highest bitrate";
    table.Choice("--ogg-min", &O::OggMin, OggBitrateItems(), "minimum bitrate (default auto)");
    table.Last().Kind = "lowest bitrate";
    table.Choice("--ogg-channels", &O::OggChannels, OggChannelItems(), "channels (default keep)");
    table.Last().Kind = "channels";

    // Every target but MP3 carries the source's tag, each field the tag options give in place of its own.
    table.Group("FLAC target", {"flac"});
    // A level is a position in FlacLevelItems, so the highest one is the size less one: nine items
    // give 0 to 8.
    table.Number("--flac-level", &O::FlacLevel, 0, static_cast<int32_t>(FlacLevelItems().size()) - 1,
                 "compression level, 0 fastest to 8 smallest (default 5)");

    table.Group("Opus target", {"opus"});
    table.Number("--opus-bitrate", &O::OpusBitrate, LowestOpusBitrate, HighestOpusBitrate,
                 "bitrate in kbit/s (default 128)");
    table.Last().Kind = "bitrate";
    table.Choice("--opus-mode", &O::OpusMode, OpusModeItems(),
                 "variable, constrained variable or constant bitrate (default vbr)");
    table.Choice("--opus-channels", &O::OpusChannels, OpusChannelItems(), "channels (default keep)");
    table.Last().Kind = "channels";

    table.Group("M4A (AAC) target", {"m4a"});
    table.Number("--aac-bitrate", &O::AacBitrate, LowestM4aBitrate, HighestM4aBitrate,
                 "bitrate in kbit/s for all channels together (default 192)");
    table.Last().Kind = "bitrate";
    table.Choice("--m4a-channels", &O::M4aChannels, M4aChannelItems(), "channels (default keep)");
    table.Last().Kind = "channels";

    // Files go to the parser directly and get no spec. They are therefore missing from the option
    // list of the help, whose usage line names them instead.
    app->add_option("FILE", Options.Files, "files and folders to convert")->type_name("");
    return app;
}

// The option an error of the parser speaks of: its text starts with the option's long name.
const CLI::Option* OptionOfError(const CLI::App& App, const std::string& Text) {
    // The parser's long names come without dashes, and its messages begin either with "--jobs:" or
    // with "jobs ". The colon or space after the name matters: without it, a message about
    // --vbr-min would also match --vbr. A null result makes the caller use the parser's own text.
    for (const CLI::Option* option : App.get_options())
        for (const std::string& name : option->get_lnames())
            if (Text.rfind("--" + name + ":", 0) == 0 || Text.rfind(name + " ", 0) == 0)
                return option;
    return nullptr;
}

// Name includes its dashes, as in "--jobs" or "-j". The result points into the list that
// OptionSpecs keeps for the whole run, so it stays valid; null means that no option has the name.
// The test for an empty Short keeps an empty Name from matching options without a short form.
const TOptionSpec* SpecOf(const std::string& Name) {
    for (const TOptionSpec& spec : OptionSpecs())
        if (spec.Long == Name || (!spec.Short.empty() && spec.Short == Name))
            return &spec;
    return nullptr;
}

// A long option shortened to a prefix of exactly one is taken as that one, as GNU programs do.
std::string ExpandedLongName(const std::string& Name) {
    // A bare "--", as in "--=x", would be a prefix of every option and is left alone. A full name
    // wins over longer ones: "--vbr" is itself an option although "--vbr-min" also starts with it.
    if (Name.size() <= 2 || SpecOf(Name) != nullptr)
        return Name;
    std::vector<std::string> matches;
    for (const TOptionSpec& spec : OptionSpecs())
        if (spec.Long.rfind(Name, 0) == 0)
            matches.push_back(spec.Long);
    // "--form" fits only --format and is expanded; "--vbr-m" fits both --vbr-min and --vbr-max and
    // is refused with the two names.
    if (matches.size() > 1)
        throw TUsageError(Name + " is ambiguous: " + Joined(matches, ", "));
    // A name without a match goes on unchanged, so that it ends among the parser's leftovers and
    // is reported as unknown.
    return matches.empty() ? Name : matches.front();
}

// The arguments with shortened long options written out and "--name=" with nothing after the sign given as
// the empty value (the parser would take the next argument).
std::vector<std::string> Normalized(const std::vector<std::string>& Arguments) {
    std::vector<std::string> arguments;
    // Set when the next argument is the value of the option just read. That argument is copied
    // untouched, even when it starts with a dash.
    bool valueNext = false;
    // Set by "--"; whatever follows is a file name and is not rewritten.
    bool onlyFiles = false;
    for (const std::string& argument : Arguments) {
        // An empty argument and a lone "-" are too short to be options and pass as they are.
        if (valueNext || onlyFiles || argument.size() < 2 || argument[0] != '-') {
            valueNext = false;
            arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            arguments.push_back(argument);
            continue;
        }
        if (argument[1] != '-') {
            // A cluster of short options: the first that takes a value takes the rest, or the next argument.
            for (size_t i = 1; i < argument.size(); ++i) {
                // In "-qj4" the q takes no value, and j at position 2 is not the last of 4
                // characters, so the value is the 4 behind it. In "-qj" the j is the last
                // character, and the next argument is the value. The cluster itself is passed on
                // unchanged.
                const TOptionSpec* spec = SpecOf(std::string("-") + argument[i]);
                if (spec != nullptr && !spec->Value.empty()) {
                    valueNext = i + 1 == argument.size();
                    break;
                }
            }
            arguments.push_back(argument);
            continue;
        }
        const size_t sign = argument.find('=');
        // Without a sign, substr takes the whole argument. An ambiguous name throws TUsageError
        // from here.
        const std::string name = ExpandedLongName(argument.substr(0, sign));
        const TOptionSpec* spec = SpecOf(name);
        if (sign == std::string::npos) {
            valueNext = spec != nullptr && !spec->Value.empty();
            arguments.push_back(name);
        } else if (sign + 1 == argument.size() && spec != nullptr && !spec->Value.empty()) {
            arguments.push_back(name);
            arguments.emplace_back();
        } else {
            // Only the part before the sign is replaced: "--form=mp3" becomes "--format=mp3".
            arguments.push_back(name + argument.substr(sign));
        }
    }
    return arguments;
}

// How a format is called in a message, and the article it takes.
std::string FormatTitle(const std::string& Format, bool WithArticle = false) {
    static const std::vector<std::tuple<std::string, std::string, std::string>> titles{
        {"wav", "WAV", "a"},   {"mp3", "MP3", "an"},   {"ogg", "Ogg Vorbis", "an"},
        {"flac", "FLAC", "a"}, {"opus", "Opus", "an"}, {"m4a", "M4A", "an"},
    };
    for (const auto& [name, title, article] : titles)
        if (name == Format)
            return WithArticle ? article + " " + title : title;
    // A format without an entry above is called by its own name, and WithArticle has no effect on
    // it.
    return Format;
}

// "MP3", "MP3, FLAC and Opus".
std::string FormatTitles(const std::vector<std::string>& Formats) {
    std::string text;
    // The test for the first item has to come before the one for the last: a single format is
    // both, and no " and " may stand in front of it.
    for (size_t i = 0; i < Formats.size(); ++i)
        text += (i == 0 ? "" : i + 1 == Formats.size() ? " and " : ", ") + FormatTitle(Formats[i]);
    return text;
}

// Text wrapped into lines of at most Width columns, the first going on from First columns already used, the
// others after Indent spaces.
std::string Wrapped(const std::string& Text, size_t First, size_t Indent, size_t Width) {
    std::string out;
    size_t column = First;
    size_t at = 0;
    while (at < Text.size()) {
        // After the last word find gives npos, which min turns into the end of the text.
        const size_t end = std::min(Text.find(' ', at), Text.size());
        const std::string word = Text.substr(at, end - at);
        // The 1 stands for the space before the word. With Width 80 and column 75 a word of 4
        // letters still fits, one of 5 starts a new line. The first word is placed without this
        // test, and a word longer than a line is not cut.
        if (!out.empty() && column + 1 + word.size() > Width) {
            out += "\n" + std::string(Indent, ' ');
            column = Indent;
        } else if (!out.empty()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Steps over the space. After the last word this lies beyond the end of the text, which
        // ends the loop.
        at = end + 1;
    }
    return out;
}

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCliOptions options;
    std::vector<TOptionSpec> specs;
    const std::unique_ptr<CLI::App> app = MakeParser(options, specs);
    // Runs outside the try block below, since its errors are already TUsageError and need no
    // translation.
    std::vector<std::string> arguments = Normalized(Arguments);
    // The parser takes its arguments last first.
    std::reverse(arguments.begin(), arguments.end());

    try {
        app->parse(arguments);
    } catch (const CLI::ArgumentMismatch& E) {
        // ArgumentMismatch is a kind of ParseError, so its handler has to stand before the general
        // one.
        const CLI::Option* option = OptionOfError(*app, E.what());
        if (option == nullptr)
            throw TUsageError(E.what());
        // The option was found by one of its long names, so the list has a first element.
        const std::string name = "--" + option->get_lnames().front();
        // An option with a value expects at least one, so the mismatch means that it was missing.
        // A flag expects none, so one was given.
        throw TUsageError(name + (option->get_expected_min() > 0 ? " needs a value" : " takes no value"));
    } catch (const CLI::ParseError& E) {
        // Other errors keep the parser's text, among them what the validators above return.
        throw TUsageError(E.what());
    }
    std::vector<std::string> unknown = app->remaining();
    // The "--" that ends the options is kept among the arguments left over.
    if (const auto end = std::find(unknown.begin(), unknown.end(), "--"); end != unknown.end())
        unknown.erase(end);
    if (!unknown.empty())
        throw TUsageError("unknown option " + unknown.front());
    // These requests need no files and no fitting format, so they return before those checks; an
    // unknown option has been refused even then.
    if (options.Help || options.Version || options.Completion)
        return options;
    // Notes each option given that belongs to certain targets only. The order is that of the
    // table, not of the command line, and so decides which misfit is reported first.
    for (const TOptionSpec& spec : OptionSpecs())
        if (!spec.Formats.empty() && app->count(spec.Long) > 0)
            options.FormatOptions.push_back(spec.Long);
    // Settings can supply the format when the command line gives none, so it is not yet known here
    // and the check is left out.
    if (!options.Settings)
        CheckFormatOptions(options);
    if (options.Files.empty() && !options.FilesFrom)
        throw TUsageError("no file given");
    return options;
}

void CheckFormatOptions(const TCliOptions& Options) {
    // Without --format the first output format is the one checked against.
    const std::string format = Options.Format.value_or(OutputFormatItems().front().Name);
    for (const std::string& name : Options.FormatOptions) {
        const TOptionSpec* found = SpecOf(name);
        // An option that is unknown or fits the format is passed over; the first one that does not
        // fit ends the loop with an error.
        if (found == nullptr ||
            std::find(found->Formats.begin(), found->Formats.end(), format) != found->Formats.end())
            continue;
        const TOptionSpec& spec = *found;
        // For --bitrate with Ogg as the format the parts add up to "--bitrate is an MP3 option;
        // for Ogg Vorbis use --ogg-nominal".
        std::string text =
            spec.Long + " is " +
            (spec.Formats.size() == 1 ? FormatTitle(spec.Formats.front(), true) + " option"
                                      : "an option of " + FormatTitles(spec.Formats) + " files");
        // Options without a Kind all share the empty one and would match each other, so an empty
        // Kind is ruled out first.
        const auto counterpart = std::find_if(OptionSpecs().begin(), OptionSpecs().end(), [&](const auto& S) {
            return !spec.Kind.empty() && S.Kind == spec.Kind &&
                   std::find(S.Formats.begin(), S.Formats.end(), format) != S.Formats.end();
        });
        if (counterpart != OptionSpecs().end())
            text += "; for " + FormatTitle(format) + " use " + counterpart->Long;
        else
            text += " and does not apply to " + FormatTitle(format);
        throw TUsageError(text);
    }
}

const std::vector<TOptionSpec>& OptionSpecs() {
    // Built at the first call from a parser and options that are thrown away; the specs hold
    // copies of their texts and remain. MakeParser must not call SpecOf or OptionSpecs itself,
    // because that would enter this initialisation a second time before it is complete.
    static const std::vector<TOptionSpec> specs = [] {
        TCliOptions options;
        std::vector<TOptionSpec> list;
        MakeParser(options, list);
        return list;
    }();
    return specs;
}

std::string HelpText() {
    constexpr size_t width = 80;
    // The column where the help texts begin; names and values stand to the left of it.
    constexpr size_t column = 30;
    std::string text = "Usage: " + std::string(ProgramName) + " [OPTIONS] FILE|FOLDER...\n" +
                       Wrapped("Converts WAV, MP3, Ogg Vorbis, FLAC and Opus files, and every other format "
                               "FFmpeg reads, into WAV, MP3, Ogg Vorbis, FLAC, Opus or M4A files in one "
                               "folder, with the options of the Quillaphonetix window.",
                               0, 0, width) +
                       "\n";
    std::string group;
    for (const TOptionSpec& spec : OptionSpecs()) {
        // A heading is written whenever the group changes, so the options of one group have to
        // stand together in MakeParser or their heading would appear twice.
        if (spec.Group != group) {
            group = spec.Group;
            text += "\n" + Wrapped(group + ":", 0, 0, width) + "\n";
        }
        // The four spaces take the place of "-f, ", so that long names line up whether or not
        // there is a short one.
        std::string left = "  " + (spec.Short.empty() ? "    " : spec.Short + ", ") + spec.Long;
        if (!spec.Value.empty())
            left += " " + (spec.Choices.empty() ? spec.Value : Joined(spec.Choices, "|"));
        std::string help = spec.Help;
        // A list of values too long for the left column goes into the help.
        if (left.size() + 2 > column && !spec.Choices.empty()) {
            // For --completion the left part with "bash|zsh|fish" has 32 characters, too many with
            // the gap of two, so it becomes "--completion SHELL" and the three names move into the
            // help. --report with "text|jsonl" has 25 and keeps its list.
            left = "  " + (spec.Short.empty() ? "    " : spec.Short + ", ") + spec.Long + " " + spec.Value;
            help += "; one of " + Joined(spec.Choices, ", ");
        }
        // At least two spaces separate the columns: a left part of 28 characters is filled up to
        // 30, one of 29 sends the help to the next line.
        if (left.size() + 2 > column)
            text += left + "\n" + std::string(column, ' ');
        else
            text += left + std::string(column - left.size(), ' ');
        text += Wrapped(help, column, column, width) + "\n";
    }
    // Each element is one paragraph. Neighbouring literals join by themselves, so a comma dropped
    // between two elements would merge their paragraphs without an error.
    const std::string footer[] = {
        "A folder stands for every file below it of a format the program reads (any letter case of .wav, "
        ".mp3, .ogg, .flac, .opus, .m4a, .aiff, .wv, .ape, .wma ...) but the output folder; a folder that "
        "cannot be read is skipped with its reason. "
        "Each file gets one line on standard output: \"done IN -> OUT\", \"skipped IN: REASON\" (\"skipped "
        "IN: "
        "OUT exists\" with --existing skip) or \"failed IN: REASON\"; standard error ends with a summary "
        "(\"3 converted, 1 failed, 0 skipped in 2.5 s\").",
        "Exit status: 0 when every file was done or skipped because its output exists, 1 when any other was "
        "skipped or failed, 2 for bad usage, 130 after Ctrl-C, 143 after SIGTERM, 129 after SIGHUP, 141 when "
        "standard output was closed.",
        "find and GNU parallel can feed it, e.g. find DIR -name '*.wav' -print0 | " +
            std::string(ProgramName) + " -0 --files-from - -o OUT"};
    for (const std::string& paragraph : footer)
        text += "\n" + Wrapped(paragraph, 0, 0, width) + "\n";
    return text;
}

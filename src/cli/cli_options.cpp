#include "cli/cli_options.h"

#include "app/option_items.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace {

constexpr const char* ProgramName = "quillaphonetix-cli";

std::string Joined(const std::vector<std::string>& Items, const std::string& Separator) {
    std::string text;
    for (const std::string& item : Items)
        text += (text.empty() ? "" : Separator) + item;
    return text;
}

// The names a choice takes: every item the conversion honours.
std::vector<std::string> Names(const TOptionItems& Items) {
    std::vector<std::string> names;
    for (const TOptionItem& item : Items)
        if (!item.Name.empty())
            names.push_back(item.Name);
    return names;
}

// Checks a value against the names of Items; the parser puts "--option: " before the text.
CLI::Validator OneOf(const TOptionItems& Items) {
    const std::vector<std::string> names = Names(Items);
    return CLI::Validator(
        [names](std::string& Value) {
            if (std::find(names.begin(), names.end(), Value) != names.end())
                return std::string();
            return "'" + Value + "' is not one of " + Joined(names, ", ");
        },
        "");
}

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
            int32_t number = 0;
            if (ParseInteger(Value, number) && number >= Low && number <= High)
                return std::string();
            return "'" + Value + "' is not a number from " + std::to_string(Low) + " to " +
                   std::to_string(High);
        },
        "");
}

// The options and their help lines, each in its page's group; adding one is a line here and, when the
// window has it, a line in ApplyOptions. The options store into the TCliOptions, which outlives the table.
class TOptionTable {
public:
    TOptionTable(CLI::App& App, TCliOptions& Options) : FApp(App), FOptions(Options) {}

    void Group(const std::string& Name) { FGroup = Name; }

    CLI::Option* Text(const std::string& Names, std::optional<std::string> TCliOptions::*Field,
                      const std::string& Help, const std::string& Value = "TEXT") {
        return Valued(Names, Help, Value,
                      [&Options = FOptions, Field](const std::string& Text) { Options.*Field = Text; });
    }

    CLI::Option* Choice(const std::string& Names, std::optional<std::string> TCliOptions::*Field,
                        const TOptionItems& Items, const std::string& Help) {
        return Text(Names, Field, Help, Joined(::Names(Items), "|"))->check(OneOf(Items));
    }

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
                          int32_t value = 0;
                          ParseInteger(Text, value);
                          Options.*Field = value;
                      })
            ->check(Check);
    }

    CLI::Option* Flag(const std::string& Names, bool TCliOptions::*Field, const std::string& Help) {
        return FApp.add_flag(Names, FOptions.*Field, Help)->disable_flag_override()->group(FGroup);
    }

    CLI::Option* Valued(const std::string& Names, const std::string& Help, const std::string& Value,
                        const std::function<void(const std::string&)>& Store) {
        // Given twice, the last one holds.
        return FApp.add_option_function<std::string>(Names, Store, Help)
            ->type_name(Value)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->group(FGroup);
    }

private:
    CLI::App& FApp;
    TCliOptions& FOptions;
    std::string FGroup = "Options";
};

// The usage line first, then what the program does, the option groups and the footer.
class THelpFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* App, std::string Name, CLI::AppFormatMode Mode) const override {
        std::string text = make_usage(App, std::move(Name)) + make_description(App) + make_groups(App, Mode) +
                           "\n" + make_footer(App);
        // One blank line between the groups.
        for (size_t at = text.find("\n\n\n"); at != std::string::npos; at = text.find("\n\n\n"))
            text.erase(at, 1);
        return text;
    }
};

std::unique_ptr<CLI::App> MakeParser(TCliOptions& Options) {
    auto app =
        std::make_unique<CLI::App>("Converts WAV, MP3, Ogg Vorbis, FLAC and Opus files into one folder, "
                                   "with the options of the Quillaphonetix window.",
                                   ProgramName);
    app->set_help_flag();
    app->allow_extras();
    app->formatter(std::make_shared<THelpFormatter>());
    app->get_formatter()->column_width(40);
    app->footer("A folder stands for every .wav, .mp3, .ogg, .flac and .opus file below it. Each file gets "
                "one line on "
                "standard output: \"done IN -> OUT\", \"skipped IN: REASON\" (\"skipped IN: OUT exists\" "
                "with --existing skip) or \"failed IN: REASON\".\nExit status: 0 when every file was done or "
                "skipped because its output exists, 1 when any other was skipped or failed, 2 for bad "
                "usage.\nfind and GNU parallel can feed it, e.g. find DIR -name '*.wav' -print0 | "
                "quillaphonetix-cli -0 --files-from - -o OUT");
    TOptionTable table(*app, Options);
    using O = TCliOptions;

    table
        .Valued("-f,--format", "target format (default wav)", Joined(Names(OutputFormatItems()), "|"),
                [&Options](const std::string& Text) { Options.Format = Text; })
        ->check(OneOf(OutputFormatItems()));
    table
        .Text("-o,--output-dir", &O::OutputDir,
              "output folder (default: the window's remembered one, else the current folder)", "DIR")
        ->check(CLI::Validator(
            // An empty folder would put every file into the root folder.
            [](std::string& Value) { return Value.empty() ? "the output folder must not be empty" : ""; },
            ""));
    table
        .Valued("-j,--jobs", "files converted at the same time (default: the number of processors)", "N",
                [&Options](const std::string& Text) { ParseInteger(Text, Options.Jobs); })
        ->check(Between(1, 256));
    table.Flag("-q,--quiet", &O::Quiet, "no progress display");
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
    table.Flag("-0,--null", &O::NulSeparated, "the names of --files-from end with NUL characters, not lines");

    table.Group("WAV target");
    table.Choice("--bits", &O::Bits, BitsPerSampleItems(), "bits per sample (default keep)");
    table.Choice("--channels", &O::Channels, WavChannelItems(), "channels (default keep)");
    table.Choice("--rate", &O::Rate, SamplingFrequencyItems(), "sampling frequency in Hz (default 44100)");
    table.Choice("--wav-type", &O::WavType, WavTypeItems(), "PCM (default) or IMA ADPCM");

    table.Group("MP3 target");
    table.Choice("--bitrate", &O::Bitrate, Mp3BitrateItems(), "constant bitrate in kbit/s (default 128)");
    table.Number("--quality", &O::Quality, LowestMp3Quality, HighestMp3Quality,
                 "encoder quality (default 5)");
    table.Flag("--vbr", &O::Vbr, "variable bitrate");
    table.Number("--vbr-quality", &O::VbrQuality, LowestMp3Quality, HighestMp3Quality,
                 "VBR quality (default 5)");
    const std::vector<std::string> bitrates = Names(Mp3BitrateItems());
    const CLI::Validator bitrate(
        [bitrates](std::string& Value) {
            if (std::find(bitrates.begin(), bitrates.end(), Value) != bitrates.end())
                return std::string();
            return "'" + Value + "' is not one of the bitrates " + bitrates.front() + " ... " +
                   bitrates.back();
        },
        "");
    table.Integer("--vbr-min", &O::VbrMin, "lowest VBR bitrate (default 128)", "KBPS", bitrate);
    table.Integer("--vbr-max", &O::VbrMax, "highest VBR bitrate (default 192)", "KBPS", bitrate);
    table.Choice("--mp3-channels", &O::Mp3Channels, Mp3ChannelItems(), "channel mode (default keep)");
    table.Choice("--mp3-rate", &O::Mp3Rate, Mp3SampleRateItems(),
                 "output sample rate in Hz (default: the source's)");
    table.Flag("--copyright", &O::Copyright, "sets the copyright flag");
    table.Flag("--crc", &O::Crc, "adds CRCs");
    table.Flag("--no-original", &O::NoOriginal, "clears the original flag");
    table.Flag("--vbr-header", &O::VbrHeader, "writes a VBR header");

    table.Group("Tags of MP3, FLAC and Opus files (any text given turns tags on)");
    table.Text("--title", &O::Title, "title");
    table.Text("--artist", &O::Artist, "artist");
    table.Text("--album", &O::Album, "album");
    table.Text("--year", &O::Year, "year");
    table.Text("--track", &O::Track, "track number", "N");
    table.Text("--comment", &O::Comment, "comment");
    table.Text("--genre", &O::Genre, "genre, a name of the tag window's list or any text");
    table.Flag("--filename-as-title", &O::FilenameAsTitle, "each file's name is its title");
    table.Flag("--increment-track", &O::IncrementTrack, "the track number grows by one for each file");
    table.Flag("--copy-tags", &O::CopyTags, "each source's own tag is copied into MP3 files");

    table.Group("Ogg Vorbis target");
    table.Number("--ogg-quality", &O::OggQuality, LowestOggQuality, HighestOggQuality,
                 "the compression slider (default 20)");
    table.Choice("--ogg-nominal", &O::OggNominal, OggBitrateItems(), "nominal bitrate (default auto)");
    table.Choice("--ogg-max", &O::OggMax, OggBitrateItems(), "maximum bitrate (default auto)");
    table.Choice("--ogg-min", &O::OggMin, OggBitrateItems(), "minimum bitrate (default auto)");
    table.Choice("--ogg-channels", &O::OggChannels, OggChannelItems(), "channels (default keep)");

    // FLAC and Opus files carry the source's tag, each field the tag options give in place of its own.
    table.Group("FLAC target");
    table.Number("--flac-level", &O::FlacLevel, 0, static_cast<int32_t>(FlacLevelItems().size()) - 1,
                 "compression level, 0 fastest to 8 smallest (default 5)");

    table.Group("Opus target");
    table.Number("--opus-bitrate", &O::OpusBitrate, LowestOpusBitrate, HighestOpusBitrate,
                 "bitrate in kbit/s (default 128)");
    table.Choice("--opus-mode", &O::OpusMode, OpusModeItems(),
                 "variable, constrained variable or constant bitrate (default vbr)");
    table.Choice("--opus-channels", &O::OpusChannels, OpusChannelItems(), "channels (default keep)");

    app->add_option("FILE", Options.Files, "files and folders to convert")->type_name("");
    return app;
}

// The option an error of the parser speaks of: its text starts with the option's long name.
const CLI::Option* OptionOfError(const CLI::App& App, const std::string& Text) {
    for (const CLI::Option* option : App.get_options())
        for (const std::string& name : option->get_lnames())
            if (Text.rfind("--" + name + ":", 0) == 0 || Text.rfind(name + " ", 0) == 0)
                return option;
    return nullptr;
}

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCliOptions options;
    const std::unique_ptr<CLI::App> app = MakeParser(options);

    // "--name=" with nothing after the sign gives the empty value (the parser would take the next argument).
    std::vector<std::string> arguments;
    bool onlyFiles = false;
    for (const std::string& argument : Arguments) {
        onlyFiles = onlyFiles || argument == "--";
        const CLI::Option* option = nullptr;
        if (!onlyFiles && argument.size() > 3 && argument.rfind("--", 0) == 0 && argument.back() == '=')
            option = app->get_option_no_throw(argument.substr(0, argument.size() - 1));
        if (option != nullptr && option->get_expected_min() > 0) {
            arguments.push_back(argument.substr(0, argument.size() - 1));
            arguments.emplace_back();
        } else {
            arguments.push_back(argument);
        }
    }
    // The parser takes its arguments last first.
    std::reverse(arguments.begin(), arguments.end());

    try {
        app->parse(arguments);
    } catch (const CLI::ArgumentMismatch& E) {
        const CLI::Option* option = OptionOfError(*app, E.what());
        if (option == nullptr)
            throw TUsageError(E.what());
        const std::string name = "--" + option->get_lnames().front();
        throw TUsageError(name + (option->get_expected_min() > 0 ? " needs a value" : " takes no value"));
    } catch (const CLI::ParseError& E) {
        throw TUsageError(E.what());
    }
    std::vector<std::string> unknown = app->remaining();
    // The "--" that ends the options is kept among the arguments left over.
    if (const auto end = std::find(unknown.begin(), unknown.end(), "--"); end != unknown.end())
        unknown.erase(end);
    if (!unknown.empty())
        throw TUsageError("unknown option " + unknown.front());
    if (!options.Help && !options.Version && options.Files.empty() && !options.FilesFrom)
        throw TUsageError("no file given");
    return options;
}

std::string HelpText() {
    TCliOptions options;
    return MakeParser(options)->help();
}

#include "cli/cli_options.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

int32_t ParseNumber(const std::string& Option, const std::string& Text, int32_t Low, int32_t High) {
    size_t used = 0;
    int32_t value = 0;
    try {
        value = std::stoi(Text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != Text.size() || value < Low || value > High)
        throw TUsageError(Option + ": '" + Text + "' is not a number from " + std::to_string(Low) + " to " +
                          std::to_string(High));
    return value;
}

std::string OneOf(const std::string& Option, const std::string& Text,
                  const std::vector<std::string>& Allowed) {
    if (std::find(Allowed.begin(), Allowed.end(), Text) != Allowed.end())
        return Text;
    std::string list;
    for (const auto& item : Allowed)
        list += (list.empty() ? "" : ", ") + item;
    throw TUsageError(Option + ": '" + Text + "' is not one of " + list);
}

const std::vector<std::string> OggBitrates{"auto", "45",  "48",  "56",  "64",  "80",  "96",  "112",
                                           "128",  "144", "160", "192", "224", "256", "320", "499"};

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCliOptions options;
    using TValueSetter = std::function<void(const std::string& Option, const std::string& Value)>;
    const std::map<std::string, TValueSetter> valued{
        {"--format",
         [&](auto& o, auto& v) {
             options.Format = OneOf(o, v, {"wav", "mp3", "ogg"});
         }},
        {"--output-dir",
         [&](auto& o, auto& v) {
             // An empty folder would put every file into the root folder.
             if (v.empty())
                 throw TUsageError(o + ": the output folder must not be empty");
             options.OutputDir = v;
         }},
        {"--bits",
         [&](auto& o, auto& v) {
             options.Bits = OneOf(o, v, {"keep", "8", "16"});
         }},
        {"--channels",
         [&](auto& o, auto& v) {
             options.Channels = OneOf(o, v, {"keep", "mono", "stereo"});
         }},
        {"--rate",
         [&](auto& o, auto& v) {
             options.Rate = OneOf(o, v, {"88200", "44100", "32000", "22050", "11025", "8000"});
         }},
        {"--wav-type",
         [&](auto& o, auto& v) {
             options.WavType = OneOf(o, v, {"pcm", "ima"});
         }},
        {"--bitrate", [&](auto&, auto& v) { options.Bitrate = v; }},
        {"--quality", [&](auto& o, auto& v) { options.Quality = ParseNumber(o, v, 1, 9); }},
        {"--vbr-quality", [&](auto& o, auto& v) { options.VbrQuality = ParseNumber(o, v, 1, 9); }},
        {"--vbr-min", [&](auto& o, auto& v) { options.VbrMin = ParseNumber(o, v, 32, 320); }},
        {"--vbr-max", [&](auto& o, auto& v) { options.VbrMax = ParseNumber(o, v, 32, 320); }},
        {"--mp3-channels",
         [&](auto& o, auto& v) {
             options.Mp3Channels = OneOf(o, v, {"keep", "stereo", "mono"});
         }},
        {"--mp3-rate",
         [&](auto& o, auto& v) {
             options.Mp3Rate = OneOf(o, v, {"default", "22050", "32000", "44100", "48000"});
         }},
        {"--title", [&](auto&, auto& v) { options.Title = v; }},
        {"--artist", [&](auto&, auto& v) { options.Artist = v; }},
        {"--album", [&](auto&, auto& v) { options.Album = v; }},
        {"--year", [&](auto&, auto& v) { options.Year = v; }},
        {"--track", [&](auto&, auto& v) { options.Track = v; }},
        {"--comment", [&](auto&, auto& v) { options.Comment = v; }},
        {"--genre", [&](auto&, auto& v) { options.Genre = v; }},
        {"--ogg-quality", [&](auto& o, auto& v) { options.OggQuality = ParseNumber(o, v, 0, 100); }},
        {"--ogg-nominal", [&](auto& o, auto& v) { options.OggNominal = OneOf(o, v, OggBitrates); }},
        {"--ogg-max", [&](auto& o, auto& v) { options.OggMax = OneOf(o, v, OggBitrates); }},
        {"--ogg-min", [&](auto& o, auto& v) { options.OggMin = OneOf(o, v, OggBitrates); }},
        {"--ogg-channels",
         [&](auto& o, auto& v) {
             options.OggChannels = OneOf(o, v, {"keep", "mono", "stereo"});
         }},
        {"--jobs", [&](auto& o, auto& v) { options.Jobs = ParseNumber(o, v, 1, 256); }},
    };
    const std::map<std::string, bool*> flags{
        {"--vbr", &options.Vbr},
        {"--copyright", &options.Copyright},
        {"--crc", &options.Crc},
        {"--no-original", &options.NoOriginal},
        {"--vbr-header", &options.VbrHeader},
        {"--filename-as-title", &options.FilenameAsTitle},
        {"--increment-track", &options.IncrementTrack},
        {"--copy-tags", &options.CopyTags},
        {"--quiet", &options.Quiet},
        {"--help", &options.Help},
        {"--version", &options.Version},
    };
    const std::map<std::string, std::string> shortNames{
        {"-f", "--format"}, {"-o", "--output-dir"}, {"-j", "--jobs"}, {"-q", "--quiet"}, {"-h", "--help"}};

    bool onlyFiles = false;
    for (size_t i = 0; i < Arguments.size(); ++i) {
        std::string argument = Arguments[i];
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.Files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        if (const auto shortName = shortNames.find(argument); shortName != shortNames.end())
            argument = shortName->second;
        if (const auto flag = flags.find(argument); flag != flags.end()) {
            if (inlineValue)
                throw TUsageError(argument + " takes no value");
            *flag->second = true;
            continue;
        }
        const auto setter = valued.find(argument);
        if (setter == valued.end())
            throw TUsageError("unknown option " + Arguments[i]);
        if (!inlineValue) {
            if (i + 1 >= Arguments.size())
                throw TUsageError(argument + " needs a value");
            inlineValue = Arguments[++i];
        }
        setter->second(argument, *inlineValue);
    }
    if (!options.Help && !options.Version && options.Files.empty())
        throw TUsageError("no file given");
    return options;
}

std::string HelpText() {
    return R"(Usage: quillaphonetix-cli [OPTIONS] FILE...
Converts WAV, MP3 and Ogg Vorbis files into one folder, with the options of the Quillaphonetix window.

  -f, --format wav|mp3|ogg            target format (default wav)
  -o, --output-dir DIR                output folder (default: the folder remembered in para.ini, else the
                                      current folder)
WAV:  --bits keep|8|16  --channels keep|mono|stereo  --rate 88200|44100|32000|22050|11025|8000
      --wav-type pcm|ima
MP3:  --bitrate 32..320  --quality 1..9  --vbr  --vbr-quality 1..9  --vbr-min KBPS  --vbr-max KBPS
      --mp3-channels keep|stereo|mono  --mp3-rate default|22050|32000|44100|48000
      --copyright  --crc  --no-original  --vbr-header
      --title T --artist A --album A --year Y --track N --comment C --genre G   (any of them turns tags on)
      --filename-as-title  --increment-track  --copy-tags
OGG:  --ogg-quality 0..100 (the compression slider; default 20)
      --ogg-nominal|--ogg-max|--ogg-min auto|45|48|56|64|80|96|112|128|144|160|192|224|256|320|499
      --ogg-channels keep|mono|stereo
  -j, --jobs N      files converted at the same time (default: the number of processors)
  -q, --quiet       no progress display
  -h, --help        this text
      --version     the program's version

Each file gets one line on standard output: "done IN -> OUT", "skipped IN: REASON" or "failed IN: REASON".
Exit status: 0 when every file was done, 1 when any was skipped or failed, 2 for bad usage.
)";
}

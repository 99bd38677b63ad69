/*
 * Fills the options the command line left open with values from a settings file. WithSettings
 * loads the file's text, then walks tables that pair a key with a function; each function gets the
 * text read for its key and decides whether to write its option. A value that fails its check is
 * passed over without an error, while a file that cannot be loaded, or an option that does not fit
 * the resulting format, raises TUsageError. The work is done on a copy, so the options as given
 * stay at hand for comparison.
 */
#include "cli/cli_settings.h"

#include "app/option_items.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"

#include <algorithm>
#include <functional>

namespace {

using O = TCliOptions;

// One value of the file and how it becomes its option: Take fills the option in unless the command line
// gave it, and only with a value the window could have written.
struct TSettingsValue {
    // A bare pointer, not a copy: the text has to outlive the static tables below.
    const char* Key;
    std::function<void(TCliOptions&, const std::string&)> Take;
};

// A choice the window keeps by its item's name.
TSettingsValue Named(const char* Key, std::optional<std::string> O::*Option, const TOptionItems& Items) {
    // Items is captured by reference and the function ends up in a static table, so the list
    // passed in must live as long as that table.
    return {Key, [Option, &Items](TCliOptions& Options, const std::string& Value) {
                // A negative position means no item has that name. What is stored is the file's
                // own text, not the name from the list.
                if (!(Options.*Option) && PositionOfName(Items, Value) >= 0)
                    Options.*Option = Value;
            }};
}

// A choice the window keeps as its item's text or its button's caption.
TSettingsValue Captioned(const char* Key, std::optional<std::string> O::*Option, const TOptionItems& Items) {
    return {Key, [Option, &Items](TCliOptions& Options, const std::string& Value) {
                // The first item with this caption wins.
                const auto item = std::find_if(Items.begin(), Items.end(), [&Value](const TOptionItem& Item) {
                    return Item.Caption == Value;
                });
                // The end test has to come before item is dereferenced. An item without a name is
                // passed over, since the option would have nothing to hold.
                if (!(Options.*Option) && !Value.empty() && item != Items.end() && !item->Name.empty())
                    Options.*Option = item->Name;
            }};
}

TSettingsValue Number(const char* Key, std::optional<int32_t> O::*Option, int32_t Low, int32_t High) {
    return {Key, [Option, Low, High](TCliOptions& Options, const std::string& Value) {
                // Digits alone are taken, so "-5" and "+5" are refused. The limit of three
                // characters keeps std::stoi within range, and also means that a High above 999
                // could not be reached.
                if (Options.*Option || Value.empty() || Value.size() > 3 ||
                    Value.find_first_not_of("0123456789") != std::string::npos)
                    return;
                const int32_t number = std::stoi(Value);
                if (number >= Low && number <= High)
                    Options.*Option = number;
            }};
}

// A flag the command line can only turn on: the file turns it on too when it holds On.
TSettingsValue Flag(const char* Key, bool O::*Option, const char* On) {
    // The two sides are joined with "or", so a value other than On never clears a flag already
    // set. On may be "0" for an option that negates its key, as NoOriginal does with Mp3Original.
    return {Key, [Option, On](TCliOptions& Options, const std::string& Value) {
                Options.*Option = Options.*Option || Value == On;
            }};
}

TSettingsValue Text(const char* Key, std::optional<std::string> O::*Option) {
    // Any text that is not empty is taken as it stands; an empty one leaves the option not given.
    return {Key, [Option](TCliOptions& Options, const std::string& Value) {
                if (!(Options.*Option) && !Value.empty())
                    Options.*Option = Value;
            }};
}

// The window keeps its VBR range as "low-high". A bound the command line gives keeps the file's other one
// only where the two do not cross.
void TakeVbrRange(TCliOptions& Options, const std::string& Value) {
    // For "128-320" the dash is at 3, which gives "128" and "320".
    const size_t dash = Value.find('-');
    if (dash == std::string::npos)
        return;
    const auto bitrate = [](const std::string& Text) {
        // The list is searched first, so std::stoi sees nothing but names found there; each of
        // those must start with a number.
        return PositionOfName(Mp3BitrateItems(), Text) >= 0 ? std::optional<int32_t>(std::stoi(Text))
                                                            : std::nullopt;
    };
    const std::optional<int32_t> low = bitrate(Value.substr(0, dash));
    const std::optional<int32_t> high = bitrate(Value.substr(dash + 1));
    // One bad bound drops the whole range; equal bounds are kept.
    if (!low || !high || *low > *high)
        return;
    if (!Options.VbrMin && !Options.VbrMax) {
        Options.VbrMin = low;
        Options.VbrMax = high;
    } else if (!Options.VbrMin && *low <= *Options.VbrMax) {
        // VbrMax is certain to be set here, as the branch above took the case of neither. With
        // VbrMax 160, "128-320" gives 128 to 160, while "192-320" leaves VbrMin not given.
        Options.VbrMin = low;
    } else if (!Options.VbrMax && *high >= *Options.VbrMin) {
        // The mirror case: with VbrMin 224, "128-320" gives 224 to 320, and "128-192" changes
        // nothing.
        Options.VbrMax = high;
    }
}

const std::vector<TSettingsValue>& SettingsValues() {
    // Built once, on the first call. Each entry writes options no other entry writes, so their
    // order does not matter. Jobs counts from 1 up to the size of its list, FlacLevel from 0 up to
    // the size less one.
    static const std::vector<TSettingsValue> values{
        Captioned(SettingsKeys::Format, &O::Format, OutputFormatItems()),
        Text(SettingsKeys::OutputFolder, &O::OutputDir),
        Flag(SettingsKeys::KeepTree, &O::KeepTree, "1"),
        Named(SettingsKeys::ExistingOutputs, &O::Existing, ExistingOutputItems()),
        Number(SettingsKeys::FilesAtOnce, &O::Jobs, 1, static_cast<int32_t>(FilesAtOnceItems().size())),
        Text(SettingsKeys::OutputName, &O::Name),
        Flag(SettingsKeys::CoverFromFolder, &O::CoverFromFolder, "1"),
        Captioned(SettingsKeys::ReplayGain, &O::ReplayGain, ReplayGainItems()),
        Captioned(SettingsKeys::AlbumBy, &O::AlbumBy, AlbumGroupingItems()),
        Captioned(SettingsKeys::Normalize, &O::Normalize, NormalizeItems()),
        Captioned(SettingsKeys::WavBits, &O::Bits, BitsPerSampleItems()),
        Captioned(SettingsKeys::WavChannels, &O::Channels, WavChannelItems()),
        Captioned(SettingsKeys::WavRate, &O::Rate, SamplingFrequencyItems()),
        Captioned(SettingsKeys::WavType, &O::WavType, WavTypeItems()),
        Captioned(SettingsKeys::Mp3Bitrate, &O::Bitrate, Mp3BitrateItems()),
        Flag(SettingsKeys::Mp3Copyright, &O::Copyright, "1"),
        Flag(SettingsKeys::Mp3Crc, &O::Crc, "1"),
        Flag(SettingsKeys::Mp3Vbr, &O::Vbr, "1"),
        Flag(SettingsKeys::Mp3Original, &O::NoOriginal, "0"),
        Flag(SettingsKeys::Mp3VbrHeader, &O::VbrHeader, "1"),
        Captioned(SettingsKeys::Mp3Channels, &O::Mp3Channels, Mp3ChannelItems()),
        Captioned(SettingsKeys::Mp3Rate, &O::Mp3Rate, Mp3SampleRateItems()),
        Captioned(SettingsKeys::Mp3Id3v2, &O::Id3v2, Id3v2VersionItems()),
        Number(SettingsKeys::Mp3Quality, &O::Quality, LowestMp3Quality, HighestMp3Quality),
        Number(SettingsKeys::Mp3VbrQuality, &O::VbrQuality, LowestMp3Quality, HighestMp3Quality),
        {SettingsKeys::Mp3VbrRange, TakeVbrRange},
        Number(SettingsKeys::OggQuality, &O::OggQuality, LowestOggQuality, HighestOggQuality),
        Captioned(SettingsKeys::OggChannels, &O::OggChannels, OggChannelItems()),
        Number(SettingsKeys::FlacLevel, &O::FlacLevel, 0, static_cast<int32_t>(FlacLevelItems().size()) - 1),
        Number(SettingsKeys::OpusBitrate, &O::OpusBitrate, LowestOpusBitrate, HighestOpusBitrate),
        Named(SettingsKeys::OpusMode, &O::OpusMode, OpusModeItems()),
        Named(SettingsKeys::OpusChannels, &O::OpusChannels, OpusChannelItems()),
        Number(SettingsKeys::M4aBitrate, &O::AacBitrate, LowestM4aBitrate, HighestM4aBitrate),
        Captioned(SettingsKeys::M4aChannels, &O::M4aChannels, M4aChannelItems()),
    };
    return values;
}

// The Ogg bitrate boxes adjust each other: the file's three are taken together, when the command line
// gives none of them, so that none of them is refused for one given.
const std::vector<TSettingsValue>& OggBitrateValues() {
    // Kept apart from the table above so that WithSettings can skip all three at once.
    static const std::vector<TSettingsValue> values{
        Captioned(SettingsKeys::OggNominal, &O::OggNominal, OggBitrateItems()),
        Captioned(SettingsKeys::OggMaximum, &O::OggMax, OggBitrateItems()),
        Captioned(SettingsKeys::OggMinimum, &O::OggMin, OggBitrateItems()),
    };
    return values;
}

} // namespace

TCliOptions WithSettings(const TCliOptions& Options, const std::string& WindowSettingsFile) {
    if (!Options.Settings)
        return Options;
    // "window" is a reserved word here; a file of that name can still be reached as "./window".
    const std::string file = *Options.Settings == "window" ? WindowSettingsFile : *Options.Settings;
    std::string text;
    // A failed load becomes a TUsageError, so callers handle it like any other bad option.
    try {
        text = LoadFileText(file);
    } catch (const std::exception& E) {
        throw TUsageError(std::string("--settings: ") + E.what());
    }
    TCliOptions options = Options;
    // Noted before any value is taken: once the file's nominal rate is filled in, the same test
    // would no longer tell what the command line gave. With OggMax alone given, none of the file's
    // three is used.
    const bool oggBitratesGiven = options.OggNominal || options.OggMax || options.OggMin;
    for (const TSettingsValue& value : SettingsValues())
        value.Take(options, ReadTagValue(text, value.Key));
    if (!oggBitratesGiven)
        for (const TSettingsValue& value : OggBitrateValues())
            value.Take(options, ReadTagValue(text, value.Key));
    try {
        // The format may have come from the file just now, so the options tied to certain formats
        // can be checked at last.
        CheckFormatOptions(options);
    } catch (const TUsageError& E) {
        // Options is what was given, options the merged copy. If the command line chose the
        // format, or there still is none, the file did not cause the clash and the message goes on
        // unchanged.
        if (Options.Format || !options.Format)
            throw;
        // The user never typed this format, so the message says which file it came from.
        throw TUsageError(std::string(E.what()) + " (the format " + file + " gives)");
    }
    return options;
}

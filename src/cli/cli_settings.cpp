#include "cli/cli_settings.h"

#include "app/option_items.h"
#include "app/settings_file.h"

#include <algorithm>

namespace {

// The keys the window writes.
constexpr const char* OutputFolderKey = "inidir";
constexpr const char* KeepTreeKey = "keeptree";
constexpr const char* ExistingOutputsKey = "ifexists";
constexpr const char* FlacLevelKey = "flaclevel";
constexpr const char* OpusBitrateKey = "opusbitrate";
constexpr const char* OpusModeKey = "opusmode";
constexpr const char* OpusChannelsKey = "opuschannels";

void TakeChoice(std::optional<std::string>& Option, const TOptionItems& Items, const std::string& Value) {
    if (!Option && !Value.empty() && PositionOfName(Items, Value) >= 0)
        Option = Value;
}

void TakeNumber(std::optional<int32_t>& Option, int32_t Low, int32_t High, const std::string& Value) {
    if (Option || Value.empty() || Value.size() > 3 ||
        Value.find_first_not_of("0123456789") != std::string::npos)
        return;
    const int32_t number = std::stoi(Value);
    if (number >= Low && number <= High)
        Option = number;
}

} // namespace

TCliOptions WithSettings(const TCliOptions& Options, const std::string& WindowSettingsFile) {
    if (!Options.Settings)
        return Options;
    const std::string file = *Options.Settings == "window" ? WindowSettingsFile : *Options.Settings;
    std::string text;
    try {
        text = LoadFileText(file);
    } catch (const std::exception& E) {
        throw TUsageError(std::string("--settings: ") + E.what());
    }
    TCliOptions options = Options;
    if (const std::string folder = ReadTagValue(text, OutputFolderKey); !options.OutputDir && !folder.empty())
        options.OutputDir = folder;
    options.KeepTree = options.KeepTree || ReadTagValue(text, KeepTreeKey) == "1";
    TakeChoice(options.Existing, ExistingOutputItems(), ReadTagValue(text, ExistingOutputsKey));
    TakeNumber(options.FlacLevel, 0, static_cast<int32_t>(FlacLevelItems().size()) - 1,
               ReadTagValue(text, FlacLevelKey));
    TakeNumber(options.OpusBitrate, LowestOpusBitrate, HighestOpusBitrate,
               ReadTagValue(text, OpusBitrateKey));
    TakeChoice(options.OpusMode, OpusModeItems(), ReadTagValue(text, OpusModeKey));
    TakeChoice(options.OpusChannels, OpusChannelItems(), ReadTagValue(text, OpusChannelsKey));
    return options;
}

#include "cli/cli_settings.h"

#include "app/option_items.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"

#include <algorithm>

namespace {

void TakeChoice(std::optional<std::string>& Option, const TOptionItems& Items, const std::string& Value) {
    if (!Option && !Value.empty() && PositionOfName(Items, Value) >= 0)
        Option = Value;
}

// The window keeps a radio group's choice as the caption of its button.
void TakeCaption(std::optional<std::string>& Option, const TOptionItems& Items, const std::string& Value) {
    const auto item = std::find_if(Items.begin(), Items.end(),
                                   [&Value](const TOptionItem& Item) { return Item.Caption == Value; });
    if (!Option && !Value.empty() && item != Items.end() && !item->Name.empty())
        Option = item->Name;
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
    if (const std::string folder = ReadTagValue(text, SettingsKeys::OutputFolder);
        !options.OutputDir && !folder.empty())
        options.OutputDir = folder;
    options.KeepTree = options.KeepTree || ReadTagValue(text, SettingsKeys::KeepTree) == "1";
    TakeChoice(options.Existing, ExistingOutputItems(), ReadTagValue(text, SettingsKeys::ExistingOutputs));
    TakeNumber(options.FlacLevel, 0, static_cast<int32_t>(FlacLevelItems().size()) - 1,
               ReadTagValue(text, SettingsKeys::FlacLevel));
    TakeNumber(options.OpusBitrate, LowestOpusBitrate, HighestOpusBitrate,
               ReadTagValue(text, SettingsKeys::OpusBitrate));
    TakeChoice(options.OpusMode, OpusModeItems(), ReadTagValue(text, SettingsKeys::OpusMode));
    TakeChoice(options.OpusChannels, OpusChannelItems(), ReadTagValue(text, SettingsKeys::OpusChannels));
    TakeNumber(options.AacBitrate, LowestM4aBitrate, HighestM4aBitrate,
               ReadTagValue(text, SettingsKeys::M4aBitrate));
    TakeCaption(options.M4aChannels, M4aChannelItems(), ReadTagValue(text, SettingsKeys::M4aChannels));
    return options;
}

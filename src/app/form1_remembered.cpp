// The settings the main window remembers in the settings file besides the output folder chosen with its
// button, "Keep folder structure", "If the output exists" and the FLAC and Opus pages: the output format,
// "ReplayGain", "Album by", "Adjust volume", the Wav, Mp3, Ogg and M4a pages, a typed output folder, "Remove
// converted files from list", "Output name", the folder's cover, "Use tags", and the window's place. Each
// value is stored as its control's caption, item text or number, so that a settings file of an older version
// (without these keys) or a value no control offers leaves the default.
#include "app/form1.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A whole decimal number, nothing when Text is anything else.
std::optional<int32_t> WholeNumber(const std::string& Text) {
    int32_t value = 0;
    const char* end = Text.data() + Text.size();
    const auto [at, error] = std::from_chars(Text.data(), end, value);
    if (error != std::errc() || at != end || Text.empty())
        return std::nullopt;
    return value;
}

// One remembered value: its key, the controls whose changes may change it, how it reads from the window
// and how it is given back through the controls' own user actions.
struct TRememberedValue {
    const char* Key;
    std::vector<TControl*> Controls;
    std::function<std::string()> Read;
    std::function<void(const std::string&)> Restore;
};

TRememberedValue Group(const char* Key, TRadioGroup& Group) {
    std::vector<TControl*> buttons(Group.Buttons().begin(), Group.Buttons().end());
    return {Key, buttons,
            [&Group] {
                const int32_t checked = Group.ItemIndex();
                return checked < 0 ? std::string() : Group.Buttons()[static_cast<size_t>(checked)]->Caption();
            },
            [&Group](const std::string& Value) {
                for (TRadioButton* button : Group.Buttons())
                    if (button->Caption() == Value && button->Enabled())
                        button->Click();
            }};
}

TRememberedValue Check(const char* Key, TCheckBox& Box) {
    return {Key,
            {&Box},
            [&Box] { return std::string(Box.Checked() ? "1" : "0"); },
            [&Box](const std::string& Value) {
                if ((Value == "1" || Value == "0") && Box.Checked() != (Value == "1"))
                    Box.Click();
            }};
}

TRememberedValue Choice(const char* Key, TComboBox& Box) {
    return {Key,
            {&Box},
            [&Box] {
                return Box.ItemIndex() < 0 ? std::string()
                                           : Box.Items()[static_cast<size_t>(Box.ItemIndex())];
            },
            [&Box](const std::string& Value) {
                const auto found = std::find(Box.Items().begin(), Box.Items().end(), Value);
                if (found != Box.Items().end())
                    Box.Select(static_cast<int32_t>(found - Box.Items().begin()));
            }};
}

TRememberedValue Slider(const char* Key, TTrackBar& Bar) {
    return {Key,
            {&Bar},
            [&Bar] { return std::to_string(Bar.Position()); },
            [&Bar](const std::string& Value) {
                const std::optional<int32_t> position = WholeNumber(Value);
                if (position && *position >= Bar.Min && *position <= Bar.Max)
                    Bar.Move(*position);
            }};
}

TRememberedValue Spinner(const char* Key, TLabel& Label, const std::function<bool(int32_t)>& Take) {
    return {Key,
            {&Label},
            [&Label] { return Label.Caption(); },
            [Take](const std::string& Value) {
                if (const std::optional<int32_t> number = WholeNumber(Value))
                    Take(*number);
            }};
}

// Every remembered value of the window, in the order they are given back: the Ogg bitrate boxes in the
// order their interlock expects, the VBR range as one value so that neither bound blocks the other.
std::vector<TRememberedValue> RememberedValues(TForm1& Form) {
    std::vector<TRememberedValue> values{
        Group(SettingsKeys::Format, Form.OutputFormatGroup),
        Check(SettingsKeys::RemoveConverted, Form.RemoveConvertedCheckBox),
        Check(SettingsKeys::CoverFromFolder, Form.CoverFromFolderCheckBox),
        {SettingsKeys::OutputName,
         {&Form.OutputNameEdit},
         [&Form] { return Form.OutputNameEdit.Text(); },
         [&Form](const std::string& Value) { Form.OutputNameEdit.SetText(Value); }},
        Choice(SettingsKeys::FilesAtOnce, Form.FilesAtOnceBox),
        Choice(SettingsKeys::ReplayGain, Form.ReplayGainBox),
        Choice(SettingsKeys::AlbumBy, Form.AlbumByBox),
        Choice(SettingsKeys::Normalize, Form.NormalizeBox),
        Group(SettingsKeys::WavBits, Form.BitsGroup),
        Group(SettingsKeys::WavChannels, Form.WavChannelsGroup),
        Group(SettingsKeys::WavRate, Form.FrequencyGroup),
        Choice(SettingsKeys::WavType, Form.ComboBox1),
        Choice(SettingsKeys::Mp3Bitrate, Form.ComboBox2),
        Check(SettingsKeys::Mp3Copyright, Form.CheckBox2),
        Check(SettingsKeys::Mp3Crc, Form.CheckBox3),
        Check(SettingsKeys::Mp3Vbr, Form.CheckBox4),
        Check(SettingsKeys::Mp3Original, Form.CheckBox5),
        Check(SettingsKeys::Mp3VbrHeader, Form.CheckBox6),
        Group(SettingsKeys::Mp3Channels, Form.Mp3ChannelsGroup),
        Choice(SettingsKeys::Mp3Rate, Form.ComboBox3),
        Choice(SettingsKeys::Mp3Id3v2, Form.Id3v2VersionBox),
        Spinner(SettingsKeys::Mp3Quality, Form.QualityLabel,
                [&Form](int32_t V) { return Form.SetQualityValue(V); }),
        Spinner(SettingsKeys::Mp3VbrQuality, Form.VBRQualityLabel,
                [&Form](int32_t V) { return Form.SetVBRQualityValue(V); }),
        Check(SettingsKeys::UseTags, Form.CheckBox7),
        Slider(SettingsKeys::OggQuality, Form.JvTrackBar1),
        Choice(SettingsKeys::OggNominal, Form.ComboBox5),
        Choice(SettingsKeys::OggMaximum, Form.ComboBox4),
        Choice(SettingsKeys::OggMinimum, Form.ComboBox6),
        Group(SettingsKeys::OggChannels, Form.OggChannelsGroup),
        Slider(SettingsKeys::M4aBitrate, Form.M4aBitrateTrackBar),
        Group(SettingsKeys::M4aChannels, Form.M4aChannelsGroup),
        {SettingsKeys::OutputFolder,
         {&Form.OutputFolderEdit},
         [&Form] { return Form.OutputFolderEdit.Text(); },
         // FormCreate has read the folder already.
         [](const std::string&) {}},
    };
    values.push_back({SettingsKeys::Mp3VbrRange,
                      {&Form.VBRMinLabel, &Form.VBRMaxLabel},
                      [&Form] { return Form.VBRMinLabel.Caption() + "-" + Form.VBRMaxLabel.Caption(); },
                      [&Form](const std::string& Value) {
                          const size_t dash = Value.find('-');
                          if (dash == std::string::npos)
                              return;
                          const std::optional<int32_t> low = WholeNumber(Value.substr(0, dash));
                          const std::optional<int32_t> high = WholeNumber(Value.substr(dash + 1));
                          if (low && high)
                              Form.SetVBRRange(*low, *high);
                      }});
    return values;
}

} // namespace

void TForm1::RememberSettings() {
    for (TRememberedValue& value : RememberedValues(*this)) {
        const auto store = [this, key = std::string(value.Key), read = value.Read] {
            if (!RemembersFormatSettings || FLoadingSettings)
                return;
            std::string now = read();
            const auto stored = FStoredValues.find(key);
            if (stored != FStoredValues.end() && stored->second == now)
                return;
            FStoredValues[key] = now;
            SaveFormatSetting(key.c_str(), now);
        };
        for (TControl* control : value.Controls)
            control->Subscribe(store);
    }
}

void TForm1::LoadRememberedSettings(const std::string& Text) {
    const bool loading = std::exchange(FLoadingSettings, true);
    for (const TRememberedValue& value : RememberedValues(*this)) {
        const std::string stored = ReadTagValue(Text, value.Key);
        if (!stored.empty())
            value.Restore(stored);
    }
    const std::string window = ReadTagValue(Text, SettingsKeys::Window);
    std::array<int32_t, 4> place{};
    size_t at = 0;
    size_t filled = 0;
    for (; filled < place.size() && at <= window.size(); ++filled) {
        const size_t comma = std::min(window.find(',', at), window.size());
        const std::optional<int32_t> number = WholeNumber(window.substr(at, comma - at));
        if (!number)
            break;
        place[filled] = *number;
        at = comma + 1;
    }
    if (filled == place.size() && at > window.size() && place[2] > 0 && place[3] > 0)
        RememberedWindowRect = TRect{place[0], place[1], place[2], place[3]};
    RememberedMaximized = ReadTagValue(Text, SettingsKeys::Maximized) == "1";
    FLoadingSettings = loading;
}

void TForm1::StoreWindowPlacement(const TRect& Normal, bool Maximized) {
    SaveFormatSetting(SettingsKeys::Window, std::to_string(Normal.Left) + "," + std::to_string(Normal.Top) +
                                                "," + std::to_string(Normal.Width) + "," +
                                                std::to_string(Normal.Height));
    SaveFormatSetting(SettingsKeys::Maximized, Maximized ? "1" : "0");
}

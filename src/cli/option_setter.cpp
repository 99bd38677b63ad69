#include "cli/option_setter.h"

#include "app/form1.h"
#include "app/form2.h"

#include <algorithm>

namespace {

int32_t ItemPosition(const TComboBox& Box, const std::string& Item) {
    const auto& items = Box.Items();
    const auto found = std::find(items.begin(), items.end(), Item);
    return found == items.end() ? -1 : static_cast<int32_t>(found - items.begin());
}

void SelectItem(TComboBox& Box, const std::string& Option, const std::string& Item) {
    const int32_t position = ItemPosition(Box, Item);
    if (position < 0) {
        std::string list;
        for (const auto& item : Box.Items())
            list += (list.empty() ? "" : ", ") + item;
        throw TUsageError(Option + ": '" + Item + "' is not one of " + list);
    }
    Box.Select(position);
}

// Clicks a spinner up or down until its label shows Target; the handlers refuse what the window refuses.
void SpinTo(TSpinButton& Spinner, const TLabel& Value, const std::string& Target,
            const std::vector<std::string>& Order, const std::string& Option) {
    for (int32_t clicks = 0; clicks < 64 && Value.Caption() != Target; ++clicks) {
        const auto current = std::find(Order.begin(), Order.end(), Value.Caption());
        const auto wanted = std::find(Order.begin(), Order.end(), Target);
        if (wanted > current)
            Spinner.ClickUp();
        else
            Spinner.ClickDown();
    }
    if (Value.Caption() != Target)
        throw TUsageError(Option + ": the window does not take " + Target + " with the other values given");
}

void Tick(TCheckBox& Box, bool Wanted) {
    if (Box.Checked() != Wanted)
        Box.Click();
}

void ClickFor(const std::optional<std::string>& Value,
              const std::vector<std::pair<std::string, TRadioButton*>>& Choices) {
    if (!Value)
        return;
    for (const auto& [name, button] : Choices)
        if (name == *Value)
            button->Click();
}

std::vector<std::string> Numbers(int32_t From, int32_t To) {
    std::vector<std::string> result;
    for (int32_t i = From; i <= To; ++i)
        result.push_back(std::to_string(i));
    return result;
}

void ApplyOggBitrate(TComboBox& Box, const std::optional<std::string>& Value, const std::string& Option) {
    if (!Value)
        return;
    const std::string item = *Value == "auto" ? "AutoSelect" : *Value;
    SelectItem(Box, Option, item);
    if (Box.ItemIndex() != ItemPosition(Box, item))
        throw TUsageError(Option + ": the window does not take " + *Value + " with the other bitrates given");
}

} // namespace

void ApplyOptions(TForm1& Form, const TCliOptions& Options) {
    ClickFor(Options.Format.empty() ? std::nullopt : std::optional(Options.Format),
             {{"wav", &Form.WavFormatRadio}, {"mp3", &Form.Mp3FormatRadio}, {"ogg", &Form.OggFormatRadio}});
    if (Options.OutputDir)
        Form.OutputFolderEdit.Type(*Options.OutputDir);

    ClickFor(Options.Bits,
             {{"keep", &Form.RadioButton6}, {"8", &Form.RadioButton4}, {"16", &Form.RadioButton5}});
    ClickFor(Options.Channels,
             {{"keep", &Form.RadioButton9}, {"mono", &Form.RadioButton7}, {"stereo", &Form.RadioButton8}});
    ClickFor(Options.Rate, {{"88200", &Form.RadioButton14},
                            {"44100", &Form.RadioButton10},
                            {"32000", &Form.RadioButton15},
                            {"22050", &Form.RadioButton11},
                            {"11025", &Form.RadioButton12},
                            {"8000", &Form.RadioButton13}});
    if (Options.WavType)
        SelectItem(Form.ComboBox1, "--wav-type", *Options.WavType == "ima" ? "DviAdPcm" : "Pcm");

    if (Options.Bitrate)
        SelectItem(Form.ComboBox2, "--bitrate", *Options.Bitrate);
    Tick(Form.CheckBox2, Options.Copyright);
    Tick(Form.CheckBox3, Options.Crc);
    Tick(Form.CheckBox4, Options.Vbr);
    Tick(Form.CheckBox5, !Options.NoOriginal);
    Tick(Form.CheckBox6, Options.VbrHeader);
    ClickFor(Options.Mp3Channels,
             {{"keep", &Form.RadioButton16}, {"stereo", &Form.RadioButton17}, {"mono", &Form.RadioButton18}});
    if (Options.Mp3Rate) {
        const std::vector<std::pair<std::string, int32_t>> rates{
            {"default", 0}, {"22050", 1}, {"32000", 2}, {"44100", 3}, {"48000", 4}};
        for (const auto& [name, position] : rates)
            if (name == *Options.Mp3Rate)
                Form.ComboBox3.Select(position);
    }
    const std::vector<std::string> qualities = Numbers(1, 9);
    if (Options.Quality)
        SpinTo(Form.SpinButton1, Form.QualityLabel, std::to_string(*Options.Quality), qualities, "--quality");
    if (Options.VbrQuality)
        SpinTo(Form.SpinButton2, Form.VBRQualityLabel, std::to_string(*Options.VbrQuality), qualities,
               "--vbr-quality");
    if (Options.VbrMin || Options.VbrMax) {
        const std::vector<std::string>& bitrates = Form.ComboBox2.Items();
        const std::string minimum =
            Options.VbrMin ? std::to_string(*Options.VbrMin) : Form.VBRMinLabel.Caption();
        const std::string maximum =
            Options.VbrMax ? std::to_string(*Options.VbrMax) : Form.VBRMaxLabel.Caption();
        for (const auto& [option, value] : {std::pair{"--vbr-min", minimum}, std::pair{"--vbr-max", maximum}})
            if (std::find(bitrates.begin(), bitrates.end(), value) == bitrates.end())
                throw TUsageError(std::string(option) + ": '" + value +
                                  "' is not one of the bitrates 32 ... 320");
        if (std::stoi(minimum) > std::stoi(maximum))
            throw TUsageError("--vbr-min " + minimum + " is above --vbr-max " + maximum +
                              ": the range may not cross");
        // Widen first, so neither end ever has to pass the other.
        if (std::stoi(maximum) > std::stoi(Form.VBRMaxLabel.Caption()))
            SpinTo(Form.SpinButton4, Form.VBRMaxLabel, maximum, bitrates, "--vbr-max");
        SpinTo(Form.SpinButton3, Form.VBRMinLabel, minimum, bitrates, "--vbr-min");
        SpinTo(Form.SpinButton4, Form.VBRMaxLabel, maximum, bitrates, "--vbr-max");
    }

    TForm2& tags = *Form.Form2;
    const std::vector<std::pair<const std::optional<std::string>*, TEdit*>> texts{
        {&Options.Title, &tags.TitleEdit}, {&Options.Artist, &tags.ArtistEdit},
        {&Options.Album, &tags.AlbumEdit}, {&Options.Year, &tags.YearEdit},
        {&Options.Track, &tags.TrackEdit}, {&Options.Comment, &tags.CommentEdit}};
    for (const auto& [value, edit] : texts)
        if (*value)
            edit->Type(**value);
    if (Options.Genre)
        tags.GenreComboBox.SetText(*Options.Genre);
    Tick(tags.FilenameAsTitleCheckBox, Options.FilenameAsTitle);
    Tick(tags.IncrementTrackCheckBox, Options.IncrementTrack);
    Tick(tags.CopyFromOriginalCheckBox, Options.CopyTags);
    Tick(Form.CheckBox7, Options.UsesTags());

    if (Options.OggQuality)
        Form.JvTrackBar1.Move(*Options.OggQuality);
    ApplyOggBitrate(Form.ComboBox5, Options.OggNominal, "--ogg-nominal");
    ApplyOggBitrate(Form.ComboBox4, Options.OggMax, "--ogg-max");
    ApplyOggBitrate(Form.ComboBox6, Options.OggMin, "--ogg-min");
    ClickFor(Options.OggChannels,
             {{"keep", &Form.OggKeepRadio}, {"mono", &Form.OggMonoRadio}, {"stereo", &Form.OggStereoRadio}});
}

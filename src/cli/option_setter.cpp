/*
 * Carries the parsed options over to a main window model, mostly by clicking, selecting and typing
 * on its controls so that their handlers run. ApplyOptions does this in a fixed sequence: format
 * and output folder, loudness, WAV, MP3, tags, then the other formats. The helpers turn an
 * option's name into the position of its item and raise TUsageError where a control did not keep
 * the value. Because one control's handler can change another, the sequence is part of the result.
 */
#include "cli/option_setter.h"

#include "app/form1.h"
#include "app/form2.h"
#include "app/option_items.h"
#include "codecs/bindings/ebur128_library.h"

#include <algorithm>
#include <filesystem>

namespace {

// The parser took only names of Items; the controls hold their items in the same order.
void Choose(TRadioGroup& Group, const TOptionItems& Items, const std::optional<std::string>& Name) {
    // A negative position would turn into a huge index, for which at() raises an exception.
    if (Name)
        Group.Buttons().at(static_cast<size_t>(PositionOfName(Items, *Name)))->Click();
}

// True when the box kept the item chosen (the Ogg bitrate boxes adjust each other).
bool Choose(TComboBox& Box, const TOptionItems& Items, const std::optional<std::string>& Name) {
    // Nothing given counts as kept, so the box stays as it is.
    if (!Name)
        return true;
    const int32_t position = PositionOfName(Items, *Name);
    Box.Select(position);
    return Box.ItemIndex() == position;
}

// Click toggles the box, so it is used only when the state differs; clicking a box that is already
// right would undo it.
void Tick(TCheckBox& Box, bool Wanted) {
    if (Box.Checked() != Wanted)
        Box.Click();
}

void ChooseOggBitrate(TComboBox& Box, const std::optional<std::string>& Name, const std::string& Option) {
    // Choose returns false only when a name was given, so *Name has a value here.
    if (!Choose(Box, OggBitrateItems(), Name))
        throw TUsageError(Option + ": the window does not take " + *Name + " with the other bitrates given");
}

void SetQuality(bool Taken, const std::optional<int32_t>& Value, const std::string& Option) {
    // Value is read only on refusal; the callers come here only with a value set.
    if (!Taken)
        throw TUsageError(Option + ": the window does not take " + std::to_string(*Value));
}

} // namespace

void ApplyOptions(TForm1& Form, const TCliOptions& Options) {
    // Chosen even when no format was given: the first item is then clicked like any other.
    Choose(Form.OutputFormatGroup, OutputFormatItems(),
           Options.Format.value_or(OutputFormatItems().front().Name));
    Form.OutputFolderEdit.Type(Options.OutputDir.value_or(std::filesystem::current_path().string() + "/"));
    // Set without their handlers, which would store them for the window; the window's stored choices are
    // not the command line's.
    Form.CheckBox8.SetChecked(Options.KeepTree);
    // The max turns a negative position into 0, the first item.
    Form.ComboBox7.SetItemIndex(
        std::max(0, PositionOfName(ExistingOutputItems(), Options.Existing.value_or(""))));
    // The library is checked only when one of the two is given and not "off", before either box is
    // touched.
    if (Options.ReplayGain.value_or("off") != "off" || Options.Normalize.value_or("off") != "off")
        CheckEbur128Library();
    Choose(Form.ReplayGainBox, ReplayGainItems(), Options.ReplayGain);
    Choose(Form.NormalizeBox, NormalizeItems(), Options.Normalize);
    Choose(Form.AlbumByBox, AlbumGroupingItems(), Options.AlbumBy.value_or("folder"));

    Choose(Form.BitsGroup, BitsPerSampleItems(), Options.Bits);
    Choose(Form.WavChannelsGroup, WavChannelItems(), Options.Channels);
    Choose(Form.FrequencyGroup, SamplingFrequencyItems(), Options.Rate);
    Choose(Form.ComboBox1, WavTypeItems(), Options.WavType);
    Form.FailOnDamage = Options.Strict;

    Choose(Form.ComboBox2, Mp3BitrateItems(), Options.Bitrate);
    Tick(Form.CheckBox2, Options.Copyright);
    Tick(Form.CheckBox3, Options.Crc);
    Tick(Form.CheckBox4, Options.Vbr);
    // The option is the negative of the box: it is ticked unless --no-original was given.
    Tick(Form.CheckBox5, !Options.NoOriginal);
    Tick(Form.CheckBox6, Options.VbrHeader);
    Choose(Form.Mp3ChannelsGroup, Mp3ChannelItems(), Options.Mp3Channels);
    Choose(Form.ComboBox3, Mp3SampleRateItems(), Options.Mp3Rate);
    Choose(Form.Id3v2VersionBox, Id3v2VersionItems(), Options.Id3v2);
    if (Options.Quality)
        SetQuality(Form.SetQualityValue(*Options.Quality), Options.Quality, "--quality");
    if (Options.VbrQuality)
        SetQuality(Form.SetVBRQualityValue(*Options.VbrQuality), Options.VbrQuality, "--vbr-quality");
    if (Options.VbrMin || Options.VbrMax) {
        // An end that was not given comes from the number the window shows. With --vbr-min 192
        // alone and a maximum label of 160, the range tried is 192 to 160, and a refusal names
        // both numbers.
        const int32_t minimum = Options.VbrMin.value_or(std::stoi(Form.VBRMinLabel.Caption()));
        const int32_t maximum = Options.VbrMax.value_or(std::stoi(Form.VBRMaxLabel.Caption()));
        if (!Form.SetVBRRange(minimum, maximum))
            throw TUsageError("--vbr-min " + std::to_string(minimum) + " is above --vbr-max " +
                              std::to_string(maximum) + ": the range may not cross");
    }

    TForm2& tags = *Form.Form2;
    // Holds pointers, so an option not given can be told from an empty one. An empty text is typed
    // too, which clears the edit.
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
    // An empty text names a field to remove rather than one to fill.
    const std::vector<std::pair<const std::optional<std::string>*, const char*>> removable{
        {&Options.Title, "TITLE"}, {&Options.Artist, "ARTIST"},     {&Options.Album, "ALBUM"},
        {&Options.Year, "DATE"},   {&Options.Track, "TRACKNUMBER"}, {&Options.Comment, "COMMENT"},
        {&Options.Genre, "GENRE"}};
    // A title given as "" adds TITLE here, while a title not given adds nothing. The keys are
    // appended, so a second call on the same form would list them twice.
    for (const auto& [value, key] : removable)
        if (*value && (*value)->empty())
            Form.RemovedTagFields.push_back(key);
    Tick(Form.CoverFromFolderCheckBox, Options.CoverFromFolder);
    Form.WritesEncoderTag = !Options.NoEncoderTag;
    // Widened before multiplying: 4000000 KB is 4096000000 bytes, more than 32 bits with a sign
    // can hold. Not given becomes 0.
    Form.MaxPictureBytes = int64_t{Options.MaxPictureKb.value_or(0)} * 1024;
    if (Options.Name)
        Form.OutputNameEdit.SetText(*Options.Name);

    if (Options.OggQuality)
        Form.JvTrackBar1.Move(*Options.OggQuality);
    // Each choice is checked right after it is made, against what the earlier ones left in the
    // boxes, so this order decides which option an error names.
    ChooseOggBitrate(Form.ComboBox5, Options.OggNominal, "--ogg-nominal");
    ChooseOggBitrate(Form.ComboBox4, Options.OggMax, "--ogg-max");
    ChooseOggBitrate(Form.ComboBox6, Options.OggMin, "--ogg-min");
    Choose(Form.OggChannelsGroup, OggChannelItems(), Options.OggChannels);

    // The level is used as the item's position: level 5 selects the item at index 5.
    if (Options.FlacLevel)
        Form.FlacLevelBox.Select(*Options.FlacLevel);
    if (Options.OpusBitrate)
        Form.OpusBitrateTrackBar.Move(*Options.OpusBitrate);
    Choose(Form.OpusModeGroup, OpusModeItems(), Options.OpusMode);
    Choose(Form.OpusChannelsGroup, OpusChannelItems(), Options.OpusChannels);
    if (Options.AacBitrate)
        Form.M4aBitrateTrackBar.Move(*Options.AacBitrate);
    Choose(Form.M4aChannelsGroup, M4aChannelItems(), Options.M4aChannels);
}

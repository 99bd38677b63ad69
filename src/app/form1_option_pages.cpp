// The "Wav settings", "Mp3 settings", "Ogg settings", "Flac settings", "Opus settings" and "M4a settings"
// pages: each handler
// pushes its control's value into the conversion settings or into the component it sets. The FLAC and Opus
// pages' values are also kept in the settings file.
#include "app/form1.h"
#include "app/form2.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "converters/rate_converter.h"
#include "platform/numbers.h"
#include "wav/wave_out.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {

// What the items of "Wav Type" and of the MP3 "Sample rate" stand for, in the order of their drop-downs.
constexpr std::array<TWavType, 4> WavTypeValues{wtPCM, wtACM, wtDVIADPCM, wtMSADPCM};
constexpr std::array<TMP3SampleRate, 5> Mp3SampleRateValues{srDefault, sr22kHz, sr32kHz, sr44kHz, sr48kHz};
// "32" is the first item of the "Bitrate" drop-down and br32 the fourth bit rate.
constexpr int32_t FirstBitRateOrdinal = br32;

// The Opus modes in the order of their buttons.
constexpr std::array<TOpusBitrateMode, 3> OpusModeValues{obmVBR, obmCVBR, obmCBR};

bool ValidPosition(int32_t Position, size_t Count) {
    return Position >= 0 && static_cast<size_t>(Position) < Count;
}

// A quality spinner's label takes Value within 1 to 9 and the new quality is handed back; outside the
// limits nothing changes.
bool PutQuality(TLabel& Label, int32_t Value, TMP3Quality& Quality) {
    if (Value < LowestMp3Quality || Value > HighestMp3Quality)
        return false;
    Label.SetCaption(std::to_string(Value));
    Quality = static_cast<TMP3Quality>(Value);
    return true;
}

bool StepQuality(TLabel& Label, int32_t Step, TMP3Quality& Quality) {
    return PutQuality(Label, StrToInt(Label.Caption()) + Step, Quality);
}

// Position of Text among the bit rate items, 0 when it is not one of them.
int32_t ItemPosition(const std::vector<std::string>& Items, const std::string& Text) {
    const auto found = std::find(Items.begin(), Items.end(), Text);
    return found == Items.end() ? 0 : static_cast<int32_t>(found - Items.begin());
}

} // namespace

void TForm1::BindOptionPages() {
    const std::array<std::pair<TRadioButton*, void (TForm1::*)()>, 11> radios{{
        {&RadioButton14, &TForm1::RadioButton14Click},
        {&RadioButton10, &TForm1::RadioButton10Click},
        {&RadioButton15, &TForm1::RadioButton15Click},
        {&RadioButton11, &TForm1::RadioButton11Click},
        {&RadioButton12, &TForm1::RadioButton12Click},
        {&RadioButton13, &TForm1::RadioButton13Click},
        {&Rate48000Radio, &TForm1::Rate48000RadioClick},
        {&Rate96000Radio, &TForm1::Rate96000RadioClick},
        {&Rate192000Radio, &TForm1::Rate192000RadioClick},
        {&RadioButton17, &TForm1::RadioButton17Click},
        {&RadioButton18, &TForm1::RadioButton18Click},
    }};
    for (const auto& [radio, handler] : radios)
        radio->OnClick = [this, handler = handler] { (this->*handler)(); };

    const std::array<std::pair<TCheckBox*, void (TForm1::*)()>, 6> checks{{
        {&CheckBox2, &TForm1::CheckBox2Click},
        {&CheckBox3, &TForm1::CheckBox3Click},
        {&CheckBox4, &TForm1::CheckBox4Click},
        {&CheckBox5, &TForm1::CheckBox5Click},
        {&CheckBox6, &TForm1::CheckBox6Click},
        {&CheckBox7, &TForm1::CheckBox7Click},
    }};
    for (const auto& [check, handler] : checks)
        check->OnClick = [this, handler = handler] { (this->*handler)(); };

    const std::array<std::pair<TComboBox*, void (TForm1::*)()>, 6> boxes{{
        {&ComboBox1, &TForm1::ComboBox1Select},
        {&ComboBox2, &TForm1::ComboBox2Select},
        {&ComboBox3, &TForm1::ComboBox3Select},
        {&ComboBox5, &TForm1::ComboBox5Select},
        {&ComboBox4, &TForm1::ComboBox4Select},
        {&ComboBox6, &TForm1::ComboBox6Select},
    }};
    for (const auto& [box, handler] : boxes)
        box->OnSelect = [this, handler = handler] { (this->*handler)(); };

    const std::array<std::tuple<TSpinButton*, void (TForm1::*)(), void (TForm1::*)()>, 4> spinners{{
        {&SpinButton1, &TForm1::SpinButton1UpClick, &TForm1::SpinButton1DownClick},
        {&SpinButton2, &TForm1::SpinButton2UpClick, &TForm1::SpinButton2DownClick},
        {&SpinButton3, &TForm1::SpinButton3UpClick, &TForm1::SpinButton3DownClick},
        {&SpinButton4, &TForm1::SpinButton4UpClick, &TForm1::SpinButton4DownClick},
    }};
    for (const auto& [spinner, up, down] : spinners) {
        spinner->OnUpClick = [this, up = up] { (this->*up)(); };
        spinner->OnDownClick = [this, down = down] { (this->*down)(); };
    }

    Button2.OnClick = [this] { Button2Click(); };
    JvTrackBar1.OnChanged = [this] { JvTrackBar1Changed(); };

    FlacLevelBox.OnSelect = [this] { FlacLevelBoxSelect(); };
    OpusBitrateTrackBar.OnChanged = [this] { OpusBitrateTrackBarChanged(); };
    OpusVbrRadio.OnClick = [this] { OpusVbrRadioClick(); };
    OpusCvbrRadio.OnClick = [this] { OpusCvbrRadioClick(); };
    OpusCbrRadio.OnClick = [this] { OpusCbrRadioClick(); };
    for (TRadioButton* radio : OpusChannelsGroup.Buttons())
        radio->OnClick = [this] { OpusChannelsClick(); };
    M4aBitrateTrackBar.OnChanged = [this] { M4aBitrateTrackBarChanged(); };
}

// ---- "Wav settings": the sample size and channels are read off the buttons by the routes ----

void TForm1::RadioButton14Click() {
    RateConverter1->SetOutSampleRate(88200);
}
void TForm1::RadioButton10Click() {
    RateConverter1->SetOutSampleRate(44100);
}
void TForm1::RadioButton15Click() {
    RateConverter1->SetOutSampleRate(32000);
}
void TForm1::RadioButton11Click() {
    RateConverter1->SetOutSampleRate(22050);
}
void TForm1::RadioButton12Click() {
    RateConverter1->SetOutSampleRate(11025);
}
void TForm1::RadioButton13Click() {
    RateConverter1->SetOutSampleRate(8000);
}
void TForm1::Rate48000RadioClick() {
    RateConverter1->SetOutSampleRate(48000);
}
void TForm1::Rate96000RadioClick() {
    RateConverter1->SetOutSampleRate(96000);
}
void TForm1::Rate192000RadioClick() {
    RateConverter1->SetOutSampleRate(192000);
}

// The writer takes only PCM and IMA ADPCM; for the other two items the box goes back to the type the files
// will really have, so it never shows a coding that is not written.
void TForm1::ComboBox1Select() {
    if (!ValidPosition(ComboBox1.ItemIndex(), WavTypeValues.size()))
        return;
    WaveOut1->SetWavType(WavTypeValues[static_cast<size_t>(ComboBox1.ItemIndex())]);
    const auto written = std::find(WavTypeValues.begin(), WavTypeValues.end(), WaveOut1->WavType());
    ComboBox1.SetItemIndex(static_cast<int32_t>(written - WavTypeValues.begin()));
}

// ---- "Mp3 settings" ----

void TForm1::ComboBox2Select() {
    if (ValidPosition(ComboBox2.ItemIndex(), ComboBox2.Items().size()))
        MP3Out1->SetBitRate(static_cast<TMP3BitRate>(ComboBox2.ItemIndex() + FirstBitRateOrdinal));
}

void TForm1::CheckBox2Click() {
    MP3Out1->SetCopyright(CheckBox2.Checked());
}
void TForm1::CheckBox3Click() {
    MP3Out1->SetCRC(CheckBox3.Checked());
}
void TForm1::CheckBox4Click() {
    MP3Out1->SetEnableVBR(CheckBox4.Checked());
}
void TForm1::CheckBox5Click() {
    MP3Out1->SetOriginal(CheckBox5.Checked());
}
void TForm1::CheckBox6Click() {
    MP3Out1->SetWriteVBRHeader(CheckBox6.Checked());
}
void TForm1::RadioButton17Click() {
    MP3Out1->SetMode(TMP3Mode::STEREO);
}
void TForm1::RadioButton18Click() {
    MP3Out1->SetMode(TMP3Mode::MONO);
}

void TForm1::ComboBox3Select() {
    if (ValidPosition(ComboBox3.ItemIndex(), Mp3SampleRateValues.size()))
        MP3Out1->SetSampleRate(Mp3SampleRateValues[static_cast<size_t>(ComboBox3.ItemIndex())]);
}

void TForm1::SpinButton1UpClick() {
    TMP3Quality quality;
    if (StepQuality(QualityLabel, 1, quality))
        MP3Out1->SetQuality(quality);
}

void TForm1::SpinButton1DownClick() {
    TMP3Quality quality;
    if (StepQuality(QualityLabel, -1, quality))
        MP3Out1->SetQuality(quality);
}

void TForm1::SpinButton2UpClick() {
    TMP3Quality quality;
    if (StepQuality(VBRQualityLabel, 1, quality))
        MP3Out1->SetVBRQuality(quality);
}

void TForm1::SpinButton2DownClick() {
    TMP3Quality quality;
    if (StepQuality(VBRQualityLabel, -1, quality))
        MP3Out1->SetVBRQuality(quality);
}

// The VBR range spinners step through the "Bitrate" items; Min never passes Max and Max never drops below
// Min. The bound is written on every click, moved or not.
void TForm1::SpinButton3UpClick() {
    const std::vector<std::string>& items = ComboBox2.Items();
    const int32_t p = ItemPosition(items, VBRMinLabel.Caption());
    if (p + 1 < static_cast<int32_t>(items.size()) &&
        StrToInt(VBRMinLabel.Caption()) < StrToInt(VBRMaxLabel.Caption()))
        VBRMinLabel.SetCaption(items[static_cast<size_t>(p) + 1]);
    MP3Out1->SetVBRMinBitrate(StrToInt(VBRMinLabel.Caption()));
}

void TForm1::SpinButton3DownClick() {
    const std::vector<std::string>& items = ComboBox2.Items();
    const int32_t p = ItemPosition(items, VBRMinLabel.Caption());
    if (p > 0)
        VBRMinLabel.SetCaption(items[static_cast<size_t>(p - 1)]);
    MP3Out1->SetVBRMinBitrate(StrToInt(VBRMinLabel.Caption()));
}

void TForm1::SpinButton4UpClick() {
    const std::vector<std::string>& items = ComboBox2.Items();
    const int32_t p = ItemPosition(items, VBRMaxLabel.Caption());
    if (p + 1 < static_cast<int32_t>(items.size()))
        VBRMaxLabel.SetCaption(items[static_cast<size_t>(p) + 1]);
    MP3Out1->SetVBRMaxBitrate(StrToInt(VBRMaxLabel.Caption()));
}

void TForm1::SpinButton4DownClick() {
    const std::vector<std::string>& items = ComboBox2.Items();
    const int32_t p = ItemPosition(items, VBRMaxLabel.Caption());
    if (p > 0 && StrToInt(VBRMinLabel.Caption()) < StrToInt(VBRMaxLabel.Caption()))
        VBRMaxLabel.SetCaption(items[static_cast<size_t>(p - 1)]);
    MP3Out1->SetVBRMaxBitrate(StrToInt(VBRMaxLabel.Caption()));
}

bool TForm1::SetQualityValue(int32_t Value) {
    TMP3Quality quality;
    if (!PutQuality(QualityLabel, Value, quality))
        return false;
    MP3Out1->SetQuality(quality);
    return true;
}

bool TForm1::SetVBRQualityValue(int32_t Value) {
    TMP3Quality quality;
    if (!PutQuality(VBRQualityLabel, Value, quality))
        return false;
    MP3Out1->SetVBRQuality(quality);
    return true;
}

bool TForm1::SetVBRRange(int32_t Minimum, int32_t Maximum) {
    const std::vector<std::string>& items = ComboBox2.Items();
    const auto isItem = [&](int32_t Bitrate) {
        return std::find(items.begin(), items.end(), std::to_string(Bitrate)) != items.end();
    };
    if (!isItem(Minimum) || !isItem(Maximum) || Minimum > Maximum)
        return false;
    VBRMinLabel.SetCaption(std::to_string(Minimum));
    VBRMaxLabel.SetCaption(std::to_string(Maximum));
    MP3Out1->SetVBRMinBitrate(Minimum);
    MP3Out1->SetVBRMaxBitrate(Maximum);
    return true;
}

void TForm1::CheckBox7Click() {
    CopyTagSettingsToEncoder(CheckBox7.Checked());
}

void TForm1::Button2Click() {
    if (Form2 != nullptr)
        Form2->Show();
}

void TForm1::CopyTagSettingsToEncoder(bool Use) {
    // Title, artist, album, year, track, comment, genre.
    std::array<std::string, 7> tag{};
    if (Use && Form2 != nullptr)
        tag = {Form2->TitleEdit.Text(),    Form2->ArtistEdit.Text(), Form2->AlbumEdit.Text(),
               Form2->YearEdit.Text(),     Form2->TrackEdit.Text(),  Form2->CommentEdit.Text(),
               Form2->GenreComboBox.Text()};
    TagWindowValues = {tag[0], tag[1], tag[2], tag[3], tag[4], tag[5], tag[6]};
    MP3Out1->SetId3TagTitle(tag[0]);
    MP3Out1->SetId3TagArtist(tag[1]);
    MP3Out1->SetId3TagAlbum(tag[2]);
    MP3Out1->SetId3TagYear(tag[3]);
    MP3Out1->SetId3TagTrack(tag[4]);
    MP3Out1->SetId3TagComment(tag[5]);
    MP3Out1->SetId3TagGenre(tag[6]);
}

// ---- "Ogg settings" ----

void TForm1::JvTrackBar1Changed() {
    VorbisOut1->SetCompression(static_cast<float>(JvTrackBar1.Position()) / 100.0f);
}

// The three bit rate boxes adjust each other's selections; each handler pushes only its own box's value,
// so a box moved by another's handler leaves the encoder with the value last pushed by its own.
void TForm1::ComboBox5Select() {
    if (ComboBox5.ItemIndex() < 0)
        return;
    if (ComboBox5.ItemIndex() > ComboBox4.ItemIndex())
        ComboBox4.SetItemIndex(ComboBox5.ItemIndex());
    if (ComboBox5.ItemIndex() < ComboBox6.ItemIndex())
        ComboBox6.SetItemIndex(0);
    if (ComboBox4.ItemIndex() == 0)
        ComboBox4.SetItemIndex(ComboBox5.ItemIndex());
    VorbisOut1->SetDesiredNominalBitrate(static_cast<TVorbisBitRate>(ComboBox5.ItemIndex()));
}

void TForm1::ComboBox4Select() {
    if (ComboBox4.ItemIndex() < 0)
        return;
    if (ComboBox5.ItemIndex() == 0)
        ComboBox4.SetItemIndex(0);
    if (ComboBox5.ItemIndex() > ComboBox4.ItemIndex())
        ComboBox4.SetItemIndex(0);
    if (ComboBox4.ItemIndex() < ComboBox6.ItemIndex())
        ComboBox6.SetItemIndex(0);
    VorbisOut1->SetDesiredMaximumBitrate(static_cast<TVorbisBitRate>(ComboBox4.ItemIndex()));
}

void TForm1::ComboBox6Select() {
    if (ComboBox6.ItemIndex() < 0)
        return;
    if (ComboBox5.ItemIndex() == 0)
        ComboBox6.SetItemIndex(0);
    if (ComboBox5.ItemIndex() < ComboBox6.ItemIndex())
        ComboBox6.SetItemIndex(0);
    if (ComboBox4.ItemIndex() < ComboBox6.ItemIndex())
        ComboBox6.SetItemIndex(0);
    VorbisOut1->SetMinimumBitrate(static_cast<TVorbisBitRate>(ComboBox6.ItemIndex()));
}

// ---- "Flac settings" and "Opus settings" ----

void TForm1::FlacLevelBoxSelect() {
    if (!ValidPosition(FlacLevelBox.ItemIndex(), FlacLevelBox.Items().size()))
        return;
    FLACOut1->SetCompressionLevel(FlacLevelBox.ItemIndex());
    SaveFormatSetting(SettingsKeys::FlacLevel,
                      FlacLevelItems()[static_cast<size_t>(FlacLevelBox.ItemIndex())].Name);
}

void TForm1::OpusBitrateTrackBarChanged() {
    OpusOut1->SetBitrate(OpusBitrateTrackBar.Position());
    OpusBitrateLabel.SetCaption(std::to_string(OpusBitrateTrackBar.Position()) + " kbit/s");
    SaveFormatSetting(SettingsKeys::OpusBitrate, std::to_string(OpusBitrateTrackBar.Position()));
}

void TForm1::OpusVbrRadioClick() {
    SetOpusMode(0);
}

void TForm1::OpusCvbrRadioClick() {
    SetOpusMode(1);
}

void TForm1::OpusCbrRadioClick() {
    SetOpusMode(2);
}

void TForm1::SetOpusMode(size_t Position) {
    OpusOut1->SetBitrateMode(OpusModeValues[Position]);
    SaveFormatSetting(SettingsKeys::OpusMode, OpusModeItems()[Position].Name);
}

// The route reads the group when a file is converted; only the choice is kept here.
void TForm1::OpusChannelsClick() {
    const int32_t position = OpusChannelsGroup.ItemIndex();
    if (ValidPosition(position, OpusChannelItems().size()))
        SaveFormatSetting(SettingsKeys::OpusChannels, OpusChannelItems()[static_cast<size_t>(position)].Name);
}

// ---- "M4a settings": the channels are read off the buttons by the routes ----

void TForm1::M4aBitrateTrackBarChanged() {
    M4AOut1->SetBitrate(M4aBitrateTrackBar.Position());
    M4aBitrateLabel.SetCaption(std::to_string(M4aBitrateTrackBar.Position()) + " kbit/s");
}

void TForm1::SaveFormatSetting(const char* Key, const std::string& Value) {
    if (!RemembersFormatSettings)
        return;
    try {
        WriteSetting(SettingsFileName(), Key, Value);
    } catch (const std::exception& E) {
        // The value still holds until the program ends.
        Services.ShowMessage(E.what());
    }
}

// Each value goes through its control's own handler, as a user's choice would; a value the page does not
// offer leaves the default.
void TForm1::LoadFormatSettings(const std::string& Text) {
    const bool remembers = std::exchange(RemembersFormatSettings, false);
    if (const int32_t level = PositionOfName(FlacLevelItems(), ReadTagValue(Text, SettingsKeys::FlacLevel));
        level >= 0)
        FlacLevelBox.Select(level);
    const std::string bitrate = ReadTagValue(Text, SettingsKeys::OpusBitrate);
    if (!bitrate.empty() && bitrate.size() <= 3 &&
        bitrate.find_first_not_of("0123456789") == std::string::npos) {
        const int32_t kbps = std::stoi(bitrate);
        if (kbps >= OpusBitrateTrackBar.Min && kbps <= OpusBitrateTrackBar.Max)
            OpusBitrateTrackBar.Move(kbps);
    }
    if (const int32_t mode = PositionOfName(OpusModeItems(), ReadTagValue(Text, SettingsKeys::OpusMode));
        mode >= 0)
        OpusModeGroup.Buttons()[static_cast<size_t>(mode)]->Click();
    if (const int32_t channels =
            PositionOfName(OpusChannelItems(), ReadTagValue(Text, SettingsKeys::OpusChannels));
        channels >= 0)
        OpusChannelsGroup.Buttons()[static_cast<size_t>(channels)]->Click();
    RemembersFormatSettings = remembers;
}

// The option pages and the tag window: every control's value table checked on the component it sets after
// the user's action, the spinners' limits and steps, the interlocked Ogg Vorbis bit rate boxes, and the
// moments the tag window's texts reach the encoder.
#include "app/form1.h"
#include "app/form2.h"
#include "codecs/mp3_out.h"
#include "codecs/vorbis_out.h"
#include "converters/rate_converter.h"
#include "support/fake_platform_services.h"
#include "wav/wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

class OptionPagesTest : public ::testing::Test {
protected:
    int32_t Position(const TComboBox& Box, const std::string& Item) {
        const auto found = std::find(Box.Items().begin(), Box.Items().end(), Item);
        EXPECT_NE(found, Box.Items().end()) << Item;
        return static_cast<int32_t>(found - Box.Items().begin());
    }

    std::array<std::string, 7> EncoderTag() const {
        const TMP3Out& mp3 = *Form.MP3Out1;
        return {mp3.Id3TagTitle(), mp3.Id3TagArtist(),  mp3.Id3TagAlbum(), mp3.Id3TagYear(),
                mp3.Id3TagTrack(), mp3.Id3TagComment(), mp3.Id3TagGenre()};
    }

    void TypeTag() {
        Tags.TitleEdit.Type("Night Train");
        Tags.ArtistEdit.Type("The Sleepers");
        Tags.AlbumEdit.Type("Rails");
        Tags.YearEdit.Type("1998");
        Tags.TrackEdit.Type("7");
        Tags.CommentEdit.Type("live");
        Tags.GenreComboBox.Select(Position(Tags.GenreComboBox, "AlternRock"));
    }

    const std::array<std::string, 7> TypedTag{"Night Train", "The Sleepers", "Rails",     "1998",
                                              "7",           "live",         "AlternRock"};
    const std::array<std::string, 7> EmptyTag{};

    TFakePlatformServices Services;
    TForm1 Form{Services};
    TForm2 Tags{Form};
};

// ---- "Wav settings" ----

TEST_F(OptionPagesTest, WavFrequencyButtonsSetTheRateConverter) {
    const std::pair<TRadioButton TForm1::*, int32_t> rates[] = {
        {&TForm1::RadioButton14, 88200}, {&TForm1::RadioButton15, 32000}, {&TForm1::RadioButton11, 22050},
        {&TForm1::RadioButton12, 11025}, {&TForm1::RadioButton13, 8000},  {&TForm1::RadioButton10, 44100},
    };
    for (const auto& [button, rate] : rates) {
        (Form.*button).Click();
        EXPECT_EQ(Form.RateConverter1->OutSampleRate(), rate);
        EXPECT_EQ((Form.*button).Caption(), std::to_string(rate));
    }
}

TEST_F(OptionPagesTest, WavTypeShowsItsPromptUntilChosenAndNeverShowsACodingThatIsNotWritten) {
    EXPECT_EQ(Form.ComboBox1.Text(), "Wav Type");
    EXPECT_EQ(Form.ComboBox1.ItemIndex(), -1);
    EXPECT_EQ(Form.WaveOut1->WavType(), wtPCM);

    struct Case {
        std::string Item;
        TWavType Written;
        std::string Shown;
    };
    // The writer takes PCM and IMA ADPCM only; the other two leave the coding as it was.
    const Case cases[] = {
        {"DviAdPcm", wtDVIADPCM, "DviAdPcm"},
        {"Pcm", wtPCM, "Pcm"},
        {"Acm", wtPCM, "Pcm"},
        {"DviAdPcm", wtDVIADPCM, "DviAdPcm"},
        {"MsAdPcm", wtDVIADPCM, "DviAdPcm"},
    };
    for (const Case& c : cases) {
        Form.ComboBox1.Select(Position(Form.ComboBox1, c.Item));
        EXPECT_EQ(Form.WaveOut1->WavType(), c.Written) << c.Item;
        EXPECT_EQ(Form.ComboBox1.Text(), c.Shown) << c.Item;
    }
}

// ---- "Mp3 settings" ----

TEST_F(OptionPagesTest, Mp3BitrateItemsSetTheirBitRates) {
    const std::pair<std::string, TMP3BitRate> table[] = {
        {"32", br32},   {"40", br40},   {"48", br48},   {"56", br56},   {"64", br64},
        {"80", br80},   {"96", br96},   {"112", br112}, {"128", br128}, {"144", br144},
        {"160", br160}, {"192", br192}, {"224", br224}, {"256", br256}, {"320", br320},
    };
    EXPECT_EQ(Form.ComboBox2.Text(), "128");
    ASSERT_EQ(Form.ComboBox2.Items().size(), std::size(table));
    for (const auto& [item, rate] : table) {
        Form.ComboBox2.Select(Position(Form.ComboBox2, item));
        EXPECT_EQ(Form.MP3Out1->BitRate(), rate) << item;
    }
}

TEST_F(OptionPagesTest, Mp3MiscCheckBoxesFollowTheirTicks) {
    struct Case {
        TCheckBox TForm1::*Box;
        std::function<bool(const TMP3Out&)> Property;
        bool Default;
    };
    const Case cases[] = {
        {&TForm1::CheckBox2, &TMP3Out::Copyright, false},      {&TForm1::CheckBox3, &TMP3Out::CRC, false},
        {&TForm1::CheckBox4, &TMP3Out::EnableVBR, false},      {&TForm1::CheckBox5, &TMP3Out::Original, true},
        {&TForm1::CheckBox6, &TMP3Out::WriteVBRHeader, false},
    };
    for (const Case& c : cases) {
        TCheckBox& box = Form.*c.Box;
        EXPECT_EQ(box.Checked(), c.Default) << box.Caption();
        EXPECT_EQ(c.Property(*Form.MP3Out1), c.Default) << box.Caption();
        box.Click();
        EXPECT_EQ(c.Property(*Form.MP3Out1), !c.Default) << box.Caption();
        box.Click();
        EXPECT_EQ(c.Property(*Form.MP3Out1), c.Default) << box.Caption();
    }
}

TEST_F(OptionPagesTest, Mp3ChannelButtonsSetTheModeAndKeepAsItIsLeavesItToTheRoute) {
    Form.RadioButton18.Click();
    EXPECT_EQ(Form.MP3Out1->Mode(), TMP3Mode::MONO);
    Form.RadioButton16.Click();
    EXPECT_EQ(Form.MP3Out1->Mode(), TMP3Mode::MONO);
    Form.RadioButton17.Click();
    EXPECT_EQ(Form.MP3Out1->Mode(), TMP3Mode::STEREO);
}

TEST_F(OptionPagesTest, Mp3SampleRateItemsSetTheirRates) {
    EXPECT_EQ(Form.ComboBox3.Text(), "Default");
    const std::pair<std::string, TMP3SampleRate> table[] = {
        {"22 kHz", sr22kHz}, {"32 KHz", sr32kHz},    {"44 kHz", sr44kHz},
        {"48 kHz", sr48kHz}, {"Default", srDefault},
    };
    for (const auto& [item, rate] : table) {
        Form.ComboBox3.Select(Position(Form.ComboBox3, item));
        EXPECT_EQ(Form.MP3Out1->SampleRate(), rate) << item;
    }
}

TEST_F(OptionPagesTest, QualitySpinnersStepFromFiveWithinOneToNine) {
    struct Case {
        TSpinButton TForm1::*Spinner;
        TLabel TForm1::*Value;
        std::function<TMP3Quality(const TMP3Out&)> Property;
        std::function<void(TMP3Out&, TMP3Quality)> Set;
    };
    const Case cases[] = {
        {&TForm1::SpinButton1, &TForm1::QualityLabel, &TMP3Out::Quality, &TMP3Out::SetQuality},
        {&TForm1::SpinButton2, &TForm1::VBRQualityLabel, &TMP3Out::VBRQuality, &TMP3Out::SetVBRQuality},
    };
    for (const Case& c : cases) {
        TSpinButton& spinner = Form.*c.Spinner;
        const TLabel& value = Form.*c.Value;
        EXPECT_EQ(value.Caption(), "5");
        std::vector<std::string> shown;
        for (int i = 0; i < 9; ++i) {
            spinner.ClickUp();
            shown.push_back(value.Caption());
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"6", "7", "8", "9", "9", "9", "9", "9", "9"}));
        EXPECT_EQ(c.Property(*Form.MP3Out1), ql9);

        // At a limit nothing is pushed.
        c.Set(*Form.MP3Out1, ql3);
        spinner.ClickUp();
        EXPECT_EQ(c.Property(*Form.MP3Out1), ql3);

        for (int i = 0; i < 7; ++i)
            spinner.ClickDown();
        EXPECT_EQ(value.Caption(), "2");
        EXPECT_EQ(c.Property(*Form.MP3Out1), ql2);
        spinner.ClickDown();
        spinner.ClickDown();
        EXPECT_EQ(value.Caption(), "1");
        EXPECT_EQ(c.Property(*Form.MP3Out1), ql1);
    }
}

TEST_F(OptionPagesTest, VbrRangeStepsThroughTheBitrateListAndNeverCrosses) {
    EXPECT_EQ(Form.VBRMinLabel.Caption(), "128");
    EXPECT_EQ(Form.VBRMaxLabel.Caption(), "192");
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        Form.SpinButton3.ClickUp();
        shown.push_back(Form.VBRMinLabel.Caption());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"144", "160", "192", "192"}));
    EXPECT_EQ(Form.MP3Out1->VBRMinBitrate(), 192);

    // Max cannot drop below Min, but the bound is written on every click.
    Form.MP3Out1->SetVBRMaxBitrate(999);
    Form.SpinButton4.ClickDown();
    EXPECT_EQ(Form.VBRMaxLabel.Caption(), "192");
    EXPECT_EQ(Form.MP3Out1->VBRMaxBitrate(), 192);

    shown.clear();
    for (int i = 0; i < 4; ++i) {
        Form.SpinButton4.ClickUp();
        shown.push_back(Form.VBRMaxLabel.Caption());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"224", "256", "320", "320"}));
    EXPECT_EQ(Form.MP3Out1->VBRMaxBitrate(), 320);
    Form.SpinButton4.ClickDown();
    EXPECT_EQ(Form.VBRMaxLabel.Caption(), "256");
    EXPECT_EQ(Form.MP3Out1->VBRMaxBitrate(), 256);

    for (int i = 0; i < 20; ++i)
        Form.SpinButton3.ClickDown();
    EXPECT_EQ(Form.VBRMinLabel.Caption(), "32");
    Form.MP3Out1->SetVBRMinBitrate(999);
    Form.SpinButton3.ClickDown();
    EXPECT_EQ(Form.MP3Out1->VBRMinBitrate(), 32);
}

// ---- "Mp3 tags" and the tag window ----

TEST_F(OptionPagesTest, UseTagsCopiesTheTagWindowsTextsWhenTickedAndEmptiesAllSevenWhenNot) {
    TypeTag();
    EXPECT_EQ(EncoderTag(), EmptyTag);
    Form.CheckBox7.Click();
    ASSERT_TRUE(Form.CheckBox7.Checked());
    EXPECT_EQ(EncoderTag(), TypedTag);
    Form.CheckBox7.Click();
    ASSERT_FALSE(Form.CheckBox7.Checked());
    EXPECT_EQ(EncoderTag(), EmptyTag);
}

TEST_F(OptionPagesTest, EditTagsShowsTheTagWindowCreatedHidden) {
    EXPECT_EQ(Form.Form2, &Tags);
    EXPECT_FALSE(Tags.Window.Visible());
    Form.Button2.Click();
    EXPECT_TRUE(Tags.Window.Visible());
    // Shown again after closing, with its texts kept.
    Tags.TitleEdit.Type("kept");
    Tags.Button1.Click();
    EXPECT_FALSE(Tags.Window.Visible());
    Form.Button2.Click();
    EXPECT_TRUE(Tags.Window.Visible());
    EXPECT_EQ(Tags.TitleEdit.Text(), "kept");
}

TEST_F(OptionPagesTest, CloseHandsTheTagToTheEncoderOnlyWithUseTags) {
    Form.CheckBox7.Click();
    Form.Button2.Click();
    TypeTag();
    EXPECT_EQ(EncoderTag(), EmptyTag);
    Tags.Button1.Click();
    EXPECT_FALSE(Tags.Window.Visible());
    EXPECT_EQ(EncoderTag(), TypedTag);

    // Without "Use tags" Close empties all seven, the genre included, even when set by other means.
    Form.CheckBox7.SetChecked(false);
    Form.MP3Out1->SetId3TagGenre("Blues");
    Form.Button2.Click();
    Tags.Button1.Click();
    EXPECT_EQ(EncoderTag(), EmptyTag);
}

TEST_F(OptionPagesTest, TheCloseBoxOnlyHidesTheWindow) {
    Form.CheckBox7.Click();
    TypeTag();
    Tags.Button1.Click();
    Form.Button2.Click();
    Tags.TitleEdit.Type("Changed");
    Tags.GenreComboBox.Select(0);
    Tags.CloseBoxClick();
    EXPECT_FALSE(Tags.Window.Visible());
    EXPECT_EQ(EncoderTag(), TypedTag);
}

TEST_F(OptionPagesTest, GenreListIsAnEmptyItemThenTheGenresZeroTo125) {
    const std::vector<std::string> items = TForm2::GenreItems();
    ASSERT_EQ(items.size(), 127u);
    const std::pair<int32_t, std::string> named[] = {
        {0, "Blues"}, {40, "AlternRock"}, {67, "Psychadelic"}, {78, "Rock & Roll"}, {79, "Hard Rock"},
        {80, "Folk"}, {123, "A capella"}, {124, "Euro-House"}, {125, "Dance Hall"},
    };
    EXPECT_EQ(items[0], "");
    for (const auto& [number, name] : named)
        EXPECT_EQ(items[static_cast<size_t>(number + 1)], name) << number;

    EXPECT_EQ(Tags.GenreComboBox.Items(), items);
    EXPECT_TRUE(Tags.GenreComboBox.Editable);
    EXPECT_EQ(Tags.GenreComboBox.DropDownCount, 25);
    EXPECT_EQ(Tags.GenreComboBox.Text(), "");
}

TEST_F(OptionPagesTest, TheGenreBoxsTextReachesTheEncoderWhetherChosenEmptyOrTyped) {
    Form.CheckBox7.SetChecked(true);
    Tags.GenreComboBox.Select(5);
    Tags.Button1.Click();
    EXPECT_EQ(Form.MP3Out1->Id3TagGenre(), "Disco");
    Tags.GenreComboBox.Select(0);
    Tags.Button1.Click();
    EXPECT_EQ(Form.MP3Out1->Id3TagGenre(), "");
    Tags.GenreComboBox.SetText("Chiptune");
    Tags.Button1.Click();
    EXPECT_EQ(Form.MP3Out1->Id3TagGenre(), "Chiptune");
}

// ---- "Ogg settings" ----

TEST_F(OptionPagesTest, CompressionSliderSetsPositionOverAHundred) {
    EXPECT_EQ(Form.JvTrackBar1.Position(), 20);
    EXPECT_EQ(Form.VorbisOut1->Compression(), 0.2f);
    const std::pair<int32_t, float> table[] = {{55, 0.55f}, {100, 1.0f}, {0, 0.0f}, {20, 0.2f}, {130, 1.0f}};
    for (const auto& [position, compression] : table) {
        Form.JvTrackBar1.Move(position);
        EXPECT_EQ(Form.VorbisOut1->Compression(), compression) << position;
    }
}

TEST_F(OptionPagesTest, OggBitrateItemsStandForTheirBitRates) {
    const std::pair<std::string, TVorbisBitRate> table[] = {
        {"45", bbr45},   {"48", bbr48},   {"56", bbr56},   {"64", bbr64},
        {"80", bbr80},   {"96", bbr96},   {"112", bbr112}, {"128", bbr128},
        {"144", bbr144}, {"160", bbr160}, {"192", bbr192}, {"224", bbr224},
        {"256", bbr256}, {"320", bbr320}, {"499", bbr499}, {"AutoSelect", bbrAutoSelect},
    };
    for (const TComboBox* box : {&Form.ComboBox5, &Form.ComboBox4, &Form.ComboBox6}) {
        EXPECT_EQ(box->Items().size(), std::size(table));
        EXPECT_EQ(box->Text(), "AutoSelect");
    }
    for (const auto& [item, rate] : table) {
        Form.ComboBox5.Select(Position(Form.ComboBox5, item));
        EXPECT_EQ(Form.VorbisOut1->DesiredNominalBitrate(), rate) << item;
    }
    // With the nominal at the top, the maximum and the minimum boxes push their own items.
    Form.ComboBox5.Select(Position(Form.ComboBox5, "499"));
    Form.ComboBox4.Select(Position(Form.ComboBox4, "499"));
    EXPECT_EQ(Form.VorbisOut1->DesiredMaximumBitrate(), bbr499);
    Form.ComboBox6.Select(Position(Form.ComboBox6, "112"));
    EXPECT_EQ(Form.VorbisOut1->MinimumBitrate(), bbr112);
}

TEST_F(OptionPagesTest, NominalMovesTheMaximumBoxUpToIt) {
    Form.ComboBox5.Select(Position(Form.ComboBox5, "128"));
    EXPECT_EQ(Form.ComboBox4.Text(), "128");
    EXPECT_EQ(Form.ComboBox6.Text(), "AutoSelect");
    EXPECT_EQ(Form.VorbisOut1->DesiredNominalBitrate(), bbr128);
}

TEST_F(OptionPagesTest, MaximumBelowTheNominalResetsTheMaximumBoxAndPushesAutoSelect) {
    Form.ComboBox5.Select(Position(Form.ComboBox5, "128"));
    Form.ComboBox4.Select(Position(Form.ComboBox4, "192"));
    ASSERT_EQ(Form.VorbisOut1->DesiredMaximumBitrate(), bbr192);
    Form.ComboBox4.Select(Position(Form.ComboBox4, "96"));
    EXPECT_EQ(Form.ComboBox4.Text(), "AutoSelect");
    EXPECT_EQ(Form.VorbisOut1->DesiredMaximumBitrate(), bbrAutoSelect);
}

TEST_F(OptionPagesTest, MinimumWithAnAutoSelectNominalResetsTheMinimumBox) {
    Form.ComboBox6.Select(Position(Form.ComboBox6, "64"));
    EXPECT_EQ(Form.ComboBox6.Text(), "AutoSelect");
    EXPECT_EQ(Form.VorbisOut1->MinimumBitrate(), bbrAutoSelect);

    // In managed mode a minimum above the nominal is reset as well, one below it is taken.
    Form.ComboBox5.Select(Position(Form.ComboBox5, "128"));
    Form.ComboBox4.Select(Position(Form.ComboBox4, "160"));
    Form.ComboBox6.Select(Position(Form.ComboBox6, "192"));
    EXPECT_EQ(Form.ComboBox6.Text(), "AutoSelect");
    EXPECT_EQ(Form.VorbisOut1->MinimumBitrate(), bbrAutoSelect);
    Form.ComboBox6.Select(Position(Form.ComboBox6, "64"));
    EXPECT_EQ(Form.ComboBox6.Text(), "64");
    EXPECT_EQ(Form.VorbisOut1->MinimumBitrate(), bbr64);
}

TEST_F(OptionPagesTest, ABoxMovedByAnotherBoxsHandlerPushesNothing) {
    Form.ComboBox5.Select(Position(Form.ComboBox5, "128"));
    Form.ComboBox4.Select(Position(Form.ComboBox4, "192"));
    Form.ComboBox6.Select(Position(Form.ComboBox6, "64"));
    ASSERT_EQ(Form.VorbisOut1->MinimumBitrate(), bbr64);

    // The nominal's handler resets the minimum box; the encoder's minimum only follows the nominal's own
    // rule (down to 56), it is not set to the box's AutoSelect.
    Form.ComboBox5.Select(Position(Form.ComboBox5, "56"));
    EXPECT_EQ(Form.ComboBox6.Text(), "AutoSelect");
    EXPECT_EQ(Form.ComboBox4.Text(), "192");
    EXPECT_EQ(Form.VorbisOut1->DesiredNominalBitrate(), bbr56);
    EXPECT_EQ(Form.VorbisOut1->MinimumBitrate(), bbr56);
    EXPECT_EQ(Form.VorbisOut1->DesiredMaximumBitrate(), bbr192);
}

} // namespace

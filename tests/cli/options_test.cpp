// The command line's options in process: the parser's values and usage errors, and the values reaching the
// window model's components through ApplyOptions; every choice of the model's item lists is taken.
#include "app/form1.h"
#include "app/form2.h"
#include "app/option_items.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "cli/cli_options.h"
#include "cli/cli_settings.h"
#include "cli/option_setter.h"
#include "codecs/bindings/ebur128_library.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "converters/rate_converter.h"
#include "support/codec_libraries_environment.h"
#include "support/fake_platform_services.h"
#include "support/scratch_files.h"
#include "wav/wave_out.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Initialising this constant hands the environment to GoogleTest before main runs, so its SetUp
// comes before the first test. GoogleTest takes ownership of the pointer, so it must not be
// deleted here; nothing reads the constant.
[[maybe_unused]] const auto* const Registered =
    ::testing::AddGlobalTestEnvironment(new TCodecLibrariesEnvironment);

// Turns the outcome into text, so that a table row can expect an error or its absence in the same
// way. Only TUsageError is caught; another exception escapes and fails the calling test.
std::string UsageErrorOf(const std::vector<std::string>& Arguments) {
    try {
        ParseCommandLine(Arguments);
    } catch (const TUsageError& E) {
        return E.what();
    }
    return "(no error)";
}

TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    // The rows also fix the order of the checks. A value is checked before its format:
    // --flac-level 9 without -f reports the range 0 to 8, while --flac-level 3 gets as far as
    // "does not apply to WAV", the default format. Formats are compared after all arguments are
    // read, since --channels is refused even when -f mp3 follows it. Short options are reported by
    // their long names, but an ambiguous prefix as typed. In "-q -- --" the first "--" ends the
    // options and the second is a file name.
    const std::pair<std::vector<std::string>, std::string> table[] = {
        {{"--frobnicate", "a.wav"}, "unknown option --frobnicate"},
        {{"a.wav", "-x"}, "unknown option -x"},
        {{"a.wav", "--format"}, "--format needs a value"},
        {{"-o"}, "--output-dir needs a value"},
        {{"--vbr=1", "a.wav"}, "--vbr takes no value"},
        {{"-f", "aac", "a.wav"}, "--format: 'aac' is not one of wav, mp3, ogg, flac, opus, m4a"},
        {{"--flac-level", "9", "a.wav"}, "--flac-level: '9' is not a number from 0 to 8"},
        {{"--opus-bitrate=5", "a.wav"}, "--opus-bitrate: '5' is not a number from 6 to 510"},
        {{"--opus-mode", "abr", "a.wav"}, "--opus-mode: 'abr' is not one of vbr, cvbr, cbr"},
        {{"--opus-channels", "5.1", "a.wav"}, "--opus-channels: '5.1' is not one of keep, mono, stereo"},
        {{"--rate", "12345", "a.wav"},
         "--rate: '12345' is not one of 88200, 44100, 32000, 22050, 11025, 8000, keep, 48000, 96000, 192000"},
        {{"--wav-type", "acm", "a.wav"}, "--wav-type: 'acm' is not one of pcm, ima"},
        {{"--bitrate=100", "a.wav"},
         "--bitrate: '100' is not one of 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320"},
        {{"--quality", "0", "a.wav"}, "--quality: '0' is not a number from 1 to 9"},
        {{"--quality", "5x", "a.wav"}, "--quality: '5x' is not a number from 1 to 9"},
        {{"--ogg-quality", "101", "a.wav"}, "--ogg-quality: '101' is not a number from 0 to 100"},
        {{"--vbr-max", "100", "a.wav"}, "--vbr-max: '100' is not one of the bitrates 32 ... 320"},
        {{"-j", "0", "a.wav"}, "--jobs: '0' is not a number from 1 to 256"},
        {{"-o", "", "a.wav"}, "--output-dir: the output folder must not be empty"},
        {{"--output-dir=", "a.wav"}, "--output-dir: the output folder must not be empty"},
        {{"--report", "xml", "a.wav"}, "--report: 'xml' is not one of text, jsonl"},
        {{"--ogg", "a.wav"},
         "--ogg is ambiguous: --ogg-quality, --ogg-nominal, --ogg-max, --ogg-min, --ogg-channels"},
        {{"--vbr-m=128", "a.wav"}, "--vbr-m is ambiguous: --vbr-min, --vbr-max"},
        // Options of another format than the one chosen, named with the chosen one's own where it has one.
        {{"-f", "opus", "--bitrate", "64", "a.wav"},
         "--bitrate is an MP3 option; for Opus use --opus-bitrate"},
        {{"--channels", "mono", "-f", "mp3", "a.wav"},
         "--channels is a WAV option; for MP3 use --mp3-channels"},
        {{"-f", "ogg", "--vbr-max", "192", "a.wav"},
         "--vbr-max is an MP3 option; for Ogg Vorbis use --ogg-max"},
        {{"-f", "mp3", "--ogg-quality", "3", "a.wav"},
         "--ogg-quality is an Ogg Vorbis option; for MP3 use --vbr-quality"},
        {{"-f", "ogg", "--vbr", "a.wav"}, "--vbr is an MP3 option and does not apply to Ogg Vorbis"},
        {{"-f", "opus", "--aac-bitrate", "128", "a.wav"},
         "--aac-bitrate is an M4A option; for Opus use --opus-bitrate"},
        {{"-f", "m4a", "--opus-bitrate", "96", "a.wav"},
         "--opus-bitrate is an Opus option; for M4A use --aac-bitrate"},
        {{"-f", "m4a", "--channels", "mono", "a.wav"},
         "--channels is a WAV option; for M4A use --m4a-channels"},
        {{"-f", "m4a", "--aac-bitrate", "20", "a.wav"}, "--aac-bitrate: '20' is not a number from 32 to 320"},
        {{"--flac-level", "3", "a.wav"}, "--flac-level is a FLAC option and does not apply to WAV"},
        {{"-f", "ogg", "--id3v2", "2.4", "a.wav"},
         "--id3v2 is an MP3 option and does not apply to Ogg Vorbis"},
        {{}, "no file given"},
        {{"-q", "--", "--"}, "(no error)"},
        {{"-q"}, "no file given"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed
    // arguments tell which row failed.
    for (const auto& [arguments, text] : table)
        EXPECT_EQ(UsageErrorOf(arguments), text) << testing::PrintToString(arguments);
    // Both are taken without a file, where -q alone ends in "no file given".
    EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
    EXPECT_TRUE(ParseCommandLine({"--version"}).Version);
}

TEST(CliOptions, ValuesFlagsAndFilesInAnyOrder) {
    // "-qf ogg" is the flag -q followed by -f, which takes the next argument. --artist takes "-y"
    // as its value despite the dash, and -j3 has its value attached. A lone "-" is a file. The MP3
    // options are accepted although ogg was named first, because only the last format, mp3,
    // counts.
    const TCliOptions options =
        ParseCommandLine({"a.wav", "-qf", "ogg", "--title=", "-", "--genre=-x", "--artist", "-y", "-j3",
                          "--vbr", "--vbr-min=64", "b.wav", "-f", "mp3", "-j", "4", "--", "-q", "--"});
    // Given twice, the last one holds.
    EXPECT_EQ(options.Format, "mp3");
    // This comes from "-qf"; the later "-q" stands after "--" and ends up among the files.
    EXPECT_TRUE(options.Quiet);
    EXPECT_TRUE(options.Vbr);
    // "--title=" gives an empty text, which is kept apart from a title not given at all: the
    // optional holds a value.
    EXPECT_EQ(options.Title, std::optional<std::string>(""));
    EXPECT_EQ(options.Genre, std::optional<std::string>("-x"));
    EXPECT_EQ(options.Artist, std::optional<std::string>("-y"));
    EXPECT_EQ(options.Jobs, 4);
    EXPECT_EQ(options.VbrMin, std::optional<int32_t>(64));
    // The parser leaves the other bound open instead of filling in a default, so that a settings
    // file or the model can still supply it.
    EXPECT_FALSE(options.VbrMax);
    EXPECT_TRUE(options.UsesTags());
    // Files keep the order in which they were typed, whichever side of "--" they stand on.
    EXPECT_EQ(options.Files, (std::vector<std::string>{"a.wav", "-", "b.wav", "-q", "--"}));
}

// Long options shortened to any prefix that names one alone, as GNU programs take them; an exact name wins
// over the longer ones it starts; choices in any case.
TEST(CliOptions, ShortenedNamesAndValuesInAnyCase) {
    // Each prefix is just long enough to be unique: "--repo" means --report, whereas "--rep" would
    // also start --replaygain. "--vbr" is itself the start of --vbr-min and --vbr-max, yet the
    // exact name is taken as the flag.
    const TCliOptions options = ParseCommandLine({"--form=MP3", "--bitr", "64", "--mp3-c", "Mono", "--out",
                                                  "Dir", "--vbr", "--exist=SKIP", "--dry", "--repo", "JSONL",
                                                  "--tit=Ab", "a.wav", "--", "--verbose"});
    EXPECT_EQ(options.Format, "mp3");
    // Values chosen from a list are held as text in the list's own spelling, even when they look
    // like numbers. That is why "Mono" and "SKIP" come out in lower case below.
    EXPECT_EQ(options.Bitrate, std::optional<std::string>("64"));
    EXPECT_EQ(options.Mp3Channels, std::optional<std::string>("mono"));
    // A folder is free text, so its capital letter has to survive.
    EXPECT_EQ(options.OutputDir, std::optional<std::string>("Dir"));
    EXPECT_TRUE(options.Vbr);
    EXPECT_EQ(options.Existing, std::optional<std::string>("skip"));
    EXPECT_TRUE(options.DryRun);
    EXPECT_EQ(options.Report, "jsonl");
    // Texts keep their case.
    EXPECT_EQ(options.Title, std::optional<std::string>("Ab"));
    EXPECT_EQ(options.Files, (std::vector<std::string>{"a.wav", "--verbose"}));
}

// The help fits 80 columns and shows every option; each default it gives is the one the model starts with or
// the one the conversion takes (checked end to end in cli_test).
TEST(CliOptions, HelpFitsEightyColumnsAndShowsEveryOption) {
    // The length of a line is the distance between two newlines, counted in bytes. That equals
    // columns only as long as the help text is plain ASCII.
    const std::string help = HelpText();
    size_t start = 0;
    for (size_t end = help.find('\n'); end != std::string::npos;
         start = end + 1, end = help.find('\n', start))
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    // An entry starts with two spaces, then either the short name with ", " or four spaces in its
    // place, so that the long names line up: "  -f, --format" against six spaces before a name
    // without a short form.
    for (const TOptionSpec& spec : OptionSpecs())
        EXPECT_NE(help.find("  " + (spec.Short.empty() ? "    " : spec.Short + ", ") + spec.Long),
                  std::string::npos)
            << spec.Long;
}

// A settings file fills in only what the command line left open; values it holds that the options would
// refuse are passed over; without --settings nothing is read.
TEST(CliSettings, FileFillsWhatTheCommandLineLeftOpen) {
    TScratchDir scratch;
    // Two values lie outside what the options take: level 12 is above 8, and "abr" is not an Opus
    // mode. The bitrate 96 lies within 6 to 510 and is taken.
    const std::string text = "<inidir>/music/out/</inidir>\r\n<keeptree>1</keeptree><ifexists>skip</ifexists>"
                             "<flaclevel>12</flaclevel><opusbitrate>96</opusbitrate><opusmode>abr</opusmode>"
                             "<opuschannels>mono</opuschannels>";
    const std::string file = scratch.Write("para.ini", std::vector<uint8_t>(text.begin(), text.end()));
    TCliOptions given =
        ParseCommandLine({"-f", "opus", "--settings", file, "--opus-channels", "stereo", "a.wav"});
    // The second argument is the window's own settings file, which counts only for "--settings
    // window". Here a file is named, so a path that leads nowhere must do no harm.
    TCliOptions options = WithSettings(given, "/nowhere/para.ini");
    EXPECT_EQ(options.OutputDir, std::optional<std::string>("/music/out/"));
    EXPECT_TRUE(options.KeepTree);
    EXPECT_EQ(options.Existing, std::optional<std::string>("skip"));
    EXPECT_FALSE(options.FlacLevel);
    EXPECT_EQ(options.OpusBitrate, std::optional<int32_t>(96));
    EXPECT_FALSE(options.OpusMode);
    // The file says mono, but the command line's stereo wins.
    EXPECT_EQ(options.OpusChannels, std::optional<std::string>("stereo"));

    // The word "window" stands for the path passed as the second argument to WithSettings.
    given = ParseCommandLine({"--settings", "window", "-o", "mine", "a.wav"});
    options = WithSettings(given, file);
    EXPECT_EQ(options.OutputDir, std::optional<std::string>("mine"));
    // No format is given here and the file names none, yet its Opus bitrate is taken without
    // complaint. Only options typed on the command line are refused for belonging to another
    // format.
    EXPECT_EQ(options.OpusBitrate, std::optional<int32_t>(96));

    // The same file is passed again, but without --settings its values must stay out.
    given = ParseCommandLine({"a.wav"});
    options = WithSettings(given, file);
    EXPECT_FALSE(options.OutputDir);
    EXPECT_FALSE(options.OpusBitrate);
    // A named file that does not exist is a usage error, not an empty set of settings.
    EXPECT_THROW(WithSettings(ParseCommandLine({"--settings", scratch.Path("none.ini"), "a.wav"}), file),
                 TUsageError);
}

// Gives each test a fresh window model and runs arguments through the parser and ApplyOptions, as
// one path. Repeated Apply calls within a test work on the same Form, so a later call starts from
// what the earlier ones left in its controls.
class CliModel : public ::testing::Test {
protected:
    // The added file name keeps the parser from stopping with "no file given", so tests list only
    // the options they are about.
    void Apply(const std::vector<std::string>& Arguments) {
        std::vector<std::string> all = Arguments;
        all.push_back("a.wav");
        ApplyOptions(Form, ParseCommandLine(all));
    }
    // Reports a usage error from either stage, the parser or ApplyOptions. Other exceptions pass
    // through, which is why the tests of the missing library catch their own.
    std::string ApplyError(const std::vector<std::string>& Arguments) {
        try {
            Apply(Arguments);
        } catch (const TUsageError& E) {
            return E.what();
        }
        return "(no error)";
    }
    // The order of these members matters: Form is built on Services and Tags on Form, and they are
    // destroyed in reverse.
    TFakePlatformServices Services;
    TForm1 Form{Services};
    TForm2 Tags{Form};
};

// Every page as the window writes it (choices by item text or button caption) sets the same values here,
// as the window would restore them; what the command line gives wins, values that hold each other back
// are not mixed with it, and values the pages would refuse are left out.
TEST_F(CliModel, SettingsFileGivesEveryPageOfTheWindow) {
    TScratchDir scratch;
    // A second model plays the window that writes the settings; the fixture's Form later plays the
    // command line's model that takes them.
    TFakePlatformServices services;
    TForm1 window{services};
    // The parent of a path inside the scratch folder is the scratch folder itself. Folder and flag
    // are set before FormCreate, so that the window starts out with its settings kept there.
    window.ProgramFolder = std::filesystem::path(scratch.Path("x")).parent_path().string();
    window.RemembersFormatSettings = true;
    window.FormCreate();
    const std::string out = scratch.Path("out") + "/";
    // The controls are driven as a user would drive them, and no call to save follows: the file
    // read further down has to come from these changes.
    window.OutputFolderEdit.Type(out);
    window.OpusFormatRadio.Click();
    window.CheckBox8.Click();
    window.ComboBox7.Select(1);
    // Positions count from 0, so the third entry comes back as three jobs below.
    window.FilesAtOnceBox.Select(2);
    window.OutputNameEdit.Type("{artist} - {name}");
    window.CoverFromFolderCheckBox.Click();
    window.ReplayGainBox.Select(1);
    window.AlbumByBox.Select(1);
    window.NormalizeBox.Select(2);
    window.RadioButton5.Click();
    window.RadioButton7.Click();
    window.RadioButton11.Click();
    window.ComboBox1.Select(2);
    window.ComboBox2.Select(11);
    for (TCheckBox* box :
         {&window.CheckBox2, &window.CheckBox3, &window.CheckBox4, &window.CheckBox5, &window.CheckBox6})
        box->Click();
    window.RadioButton18.Click();
    window.ComboBox3.Select(2);
    window.Id3v2VersionBox.Select(1);
    window.SetQualityValue(3);
    window.SetVBRQualityValue(7);
    // The cases with one VBR bound given further down depend on this range, 96 to 256.
    window.SetVBRRange(96, 256);
    window.JvTrackBar1.Move(60);
    // Looking the bitrates up by name keeps the test valid when the list grows. The three chosen,
    // 96, 128 and 192, are in rising order from minimum to maximum, so none of them holds another
    // back.
    window.ComboBox5.Select(PositionOfName(OggBitrateItems(), "128"));
    window.ComboBox4.Select(PositionOfName(OggBitrateItems(), "192"));
    window.ComboBox6.Select(PositionOfName(OggBitrateItems(), "96"));
    window.OggMonoRadio.Click();
    window.FlacLevelBox.Select(8);
    window.OpusBitrateTrackBar.Move(64);
    window.OpusCbrRadio.Click();
    window.OpusMonoRadio.Click();
    window.M4aBitrateTrackBar.Move(96);
    window.M4aMonoRadio.Click();

    // Parses the arguments with a file added, then fills the gaps from the file the window wrote.
    // The file's name is passed on each call, but it is used only when "--settings window" is
    // among the arguments.
    const auto withWindow = [&window](std::vector<std::string> Arguments) {
        Arguments.push_back("a.wav");
        return WithSettings(ParseCommandLine(Arguments), window.SettingsFileName());
    };
    TCliOptions options = withWindow({"--settings", "window"});
    EXPECT_EQ(options.Format, std::optional<std::string>("opus"));
    EXPECT_EQ(options.OutputDir, std::optional<std::string>(out));
    EXPECT_TRUE(options.KeepTree);
    EXPECT_EQ(options.Existing, std::optional<std::string>("skip"));
    EXPECT_EQ(options.Jobs, std::optional<int32_t>(3));
    // The command line's model remembers what it was given in a file of its own: each value an option sets
    // is there as the window wrote it.
    std::filesystem::create_directories(scratch.Path("cli"));
    // A folder of its own keeps this model from writing over the window's file, so the two can be
    // compared. It has to exist before the model starts.
    Form.ProgramFolder = scratch.Path("cli");
    Form.RemembersFormatSettings = true;
    Form.FormCreate();
    ApplyOptions(Form, options);
    EXPECT_TRUE(Form.CheckBox8.Checked());
    EXPECT_EQ(Form.ComboBox7.ItemIndex(), 1);
    // Both files are read only after ApplyOptions has run, so the texts hold the final state of
    // each model.
    const std::string written = LoadFileText(window.SettingsFileName());
    const std::string taken = LoadFileText(Form.SettingsFileName());
    namespace K = SettingsKeys;
    // The folder tree, existing files and jobs settings are not in this list; they are checked
    // directly above.
    for (const char* key :
         {K::OutputFolder, K::Format,        K::OutputName,   K::CoverFromFolder, K::ReplayGain,
          K::AlbumBy,      K::Normalize,     K::WavBits,      K::WavChannels,     K::WavRate,
          K::WavType,      K::Mp3Bitrate,    K::Mp3Copyright, K::Mp3Crc,          K::Mp3Vbr,
          K::Mp3Original,  K::Mp3VbrHeader,  K::Mp3Channels,  K::Mp3Rate,         K::Mp3Id3v2,
          K::Mp3Quality,   K::Mp3VbrQuality, K::Mp3VbrRange,  K::OggQuality,      K::OggNominal,
          K::OggMaximum,   K::OggMinimum,    K::OggChannels,  K::FlacLevel,       K::OpusBitrate,
          K::OpusMode,     K::OpusChannels,  K::M4aBitrate,   K::M4aChannels}) {
        // Without this check a key missing from both files would compare equal and pass unnoticed.
        EXPECT_FALSE(ReadTagValue(written, key).empty()) << key;
        EXPECT_EQ(ReadTagValue(taken, key), ReadTagValue(written, key)) << key;
    }
    // The chosen format is Opus, yet the M4A page is filled too: values from the file reach the
    // pages of formats not in use.
    EXPECT_EQ(Form.M4aBitrateTrackBar.Position(), 96);
    EXPECT_TRUE(Form.M4aMonoRadio.Checked());

    // The format given replaces the file's Opus, which is what makes an M4A option acceptable
    // here.
    options = withWindow({"-f", "m4a", "--settings", "window", "--m4a-channels", "stereo"});
    EXPECT_EQ(options.M4aChannels, std::optional<std::string>("stereo"));
    // The file's format takes the options of its own format.
    options = withWindow({"--settings", "window", "--opus-bitrate", "200", "-j", "2", "--name", "{title}"});
    // No -f is given, so the option is judged by the file's format, Opus, and not by the default
    // WAV. The 200 replaces the file's 64, while the mode below still comes from the file.
    EXPECT_EQ(options.OpusBitrate, std::optional<int32_t>(200));
    EXPECT_EQ(options.Jobs, std::optional<int32_t>(2));
    EXPECT_EQ(options.Name, std::optional<std::string>("{title}"));
    EXPECT_EQ(options.OpusMode, std::optional<std::string>("cbr"));
    try {
        // The parser has to leave the format check open when --settings is given; it is made once
        // the file's format is known, and so the message can name that file.
        withWindow({"--settings", "window", "--bits", "16"});
        ADD_FAILURE() << "--bits taken for Opus";
    } catch (const TUsageError& E) {
        EXPECT_EQ(std::string(E.what()), "--bits is a WAV option and does not apply to Opus (the format " +
                                             window.SettingsFileName() + " gives)");
    }
    // One Ogg bitrate given leaves all three of the file's; a VBR bound given keeps the file's other one
    // unless they would cross.
    options = withWindow({"-f", "ogg", "--settings", "window", "--ogg-max", "auto"});
    // The file's 128 and 96 are dropped together because a new maximum could conflict with them.
    // The quality is not a bitrate and stays at 60.
    EXPECT_FALSE(options.OggNominal);
    EXPECT_FALSE(options.OggMin);
    EXPECT_EQ(options.OggQuality, std::optional<int32_t>(60));
    options = withWindow({"-f", "mp3", "--settings", "window", "--vbr-min", "224"});
    // 224 does not cross the file's upper bound of 256, so that bound is kept.
    EXPECT_EQ(options.VbrMax, std::optional<int32_t>(256));
    options = withWindow({"-f", "mp3", "--settings", "window", "--vbr-max", "64"});
    // 64 lies below the file's lower bound of 96, so that bound is left out instead of causing an
    // error.
    EXPECT_FALSE(options.VbrMin);

    // The bitrate 321 is one above the limit, quality 0 one below it, and the range 256-96 runs
    // backwards. 65 files at once are left out although --jobs itself takes up to 256.
    const std::string refused = "<m4abitrate>321</m4abitrate><m4achannels>mono</m4achannels>"
                                "<format>Aac</format><filesatonce>65</filesatonce><wavtype>Acm</wavtype>"
                                "<mp3rate>44100</mp3rate><mp3vbrrange>256-96</mp3vbrrange>"
                                "<oggnominal>100</oggnominal><mp3quality>0</mp3quality>";
    const std::string file =
        scratch.Write("refused.ini", std::vector<uint8_t>(refused.begin(), refused.end()));
    options = WithSettings(ParseCommandLine({"--settings", file, "a.wav"}), "");
    EXPECT_FALSE(options.AacBitrate);
    EXPECT_FALSE(options.M4aChannels);
    // Pointers let one loop go over several fields without copying them; a second loop is needed
    // because these optionals hold text and the next ones numbers.
    for (const auto* value : {&options.Format, &options.WavType, &options.Mp3Rate, &options.OggNominal})
        EXPECT_FALSE(*value);
    for (const auto* value : {&options.Jobs, &options.VbrMin, &options.VbrMax, &options.Quality})
        EXPECT_FALSE(*value);
}

// "ReplayGain" and what makes an album; without libebur128 asking for gains fails with the library's
// message, and "off" needs no library.
TEST_F(CliModel, ReplayGainChoicesAndTheMissingLibrary) {
    Apply({"--replaygain", "ALBUM", "--album-by", "tag"});
    EXPECT_EQ(Form.ReplayGainBox.ItemIndex(), 2);
    EXPECT_EQ(Form.AlbumGrouping, TAlbumGrouping::ByTags);
    // --album-by is not repeated, and the grouping goes back to folders instead of keeping the
    // tags chosen by the call before.
    Apply({"--replaygain", "track"});
    EXPECT_EQ(Form.ReplayGainBox.ItemIndex(), 1);
    EXPECT_EQ(Form.AlbumGrouping, TAlbumGrouping::ByFolder);

    // A library already loaded would hide the missing file, so it is unloaded before the name is
    // changed. The name is shared by the whole test program, so the old one is kept to be put
    // back.
    Ebur128::UnloadLibrary();
    const std::string kept = std::exchange(Ebur128::LibraryFileName, "libebur128-missing.so.1");
    // The message is stored first and compared only after the library's name is restored.
    std::string error = "(no error)";
    try {
        Apply({"--replaygain", "track"});
    } catch (const std::exception& E) {
        error = E.what();
    }
    EXPECT_NO_THROW(Apply({"--replaygain", "off"}));
    // Unloading once more makes later tests load the library afresh under its real name.
    Ebur128::LibraryFileName = kept;
    Ebur128::UnloadLibrary();
    // The message gives the usual library name even though another file name was tried.
    EXPECT_EQ(error, "libebur128.so.1 library could not be loaded.");
}

// "Adjust volume" and "Album by" as the window's controls hold them; without libebur128 asking for a
// volume change fails with the library's message.
TEST_F(CliModel, NormalizeChoicesAndTheMissingLibrary) {
    Apply({"--normalize", "album", "--album-by", "tag", "-f", "opus"});
    EXPECT_EQ(Form.NormalizeBox.ItemIndex(), 2);
    EXPECT_EQ(Form.AlbumByBox.ItemIndex(), 1);
    // Needs the album choice: with "track" below the same question is answered with no.
    EXPECT_TRUE(Form.AdjustsAlbumVolume());
    Apply({"--normalize", "track", "-f", "flac"});
    EXPECT_EQ(Form.NormalizeBox.ItemIndex(), 1);
    EXPECT_EQ(Form.AlbumByBox.ItemIndex(), 0);
    EXPECT_FALSE(Form.AdjustsAlbumVolume());

    // The library's name is swapped and restored in the same order as in the ReplayGain test,
    // since later tests rely on the same shared state.
    Ebur128::UnloadLibrary();
    const std::string kept = std::exchange(Ebur128::LibraryFileName, "libebur128-missing.so.1");
    std::string error = "(no error)";
    try {
        Apply({"--normalize", "track"});
    } catch (const std::exception& E) {
        error = E.what();
    }
    Ebur128::LibraryFileName = kept;
    Ebur128::UnloadLibrary();
    EXPECT_EQ(error, "libebur128.so.1 library could not be loaded.");
}

// Each page's values, given with its format.
TEST_F(CliModel, ValuesReachTheComponents) {
    Apply({"-f", "wav", "--bits", "8", "--channels", "mono", "--rate", "22050", "--wav-type", "ima"});
    EXPECT_TRUE(Form.WavFormatRadio.Checked());
    EXPECT_TRUE(Form.RadioButton4.Checked());
    EXPECT_TRUE(Form.RadioButton7.Checked());
    EXPECT_EQ(Form.RateConverter1->OutSampleRate(), 22050);
    // IMA ADPCM and DVI ADPCM are two names for the same coding.
    EXPECT_EQ(Form.WaveOut1->WavType(), wtDVIADPCM);

    // The starting upper bound is 192, as the refused ranges below show. A lower bound of 256 is
    // therefore accepted only because it is judged together with the 320 given beside it.
    Apply({"-f",
           "mp3",
           "--bitrate",
           "64",
           "--mp3-rate",
           "32000",
           "--mp3-channels",
           "mono",
           "--quality",
           "2",
           "--vbr-quality",
           "9",
           "--vbr-min",
           "256",
           "--vbr-max",
           "320",
           "--no-original",
           "--crc",
           "--title",
           "T"});
    const TMP3Out& mp3 = *Form.MP3Out1;
    EXPECT_EQ(mp3.BitRate(), br64);
    EXPECT_EQ(mp3.SampleRate(), sr32kHz);
    EXPECT_EQ(mp3.Mode(), TMP3Mode::MONO);
    EXPECT_EQ(mp3.Quality(), ql2);
    EXPECT_EQ(mp3.VBRQuality(), ql9);
    // Both ends above the default range: the labels follow as the spinners would have left them.
    EXPECT_EQ(mp3.VBRMinBitrate(), 256);
    EXPECT_EQ(mp3.VBRMaxBitrate(), 320);
    EXPECT_EQ(Form.VBRMinLabel.Caption(), "256");
    EXPECT_EQ(Form.QualityLabel.Caption(), "2");
    EXPECT_FALSE(mp3.Original());
    EXPECT_TRUE(mp3.CRC());
    EXPECT_EQ(mp3.Id3TagTitle(), "T");

    Apply({"-f", "ogg", "--ogg-quality", "35", "--ogg-nominal", "128", "--ogg-max", "160", "--ogg-channels",
           "stereo"});
    EXPECT_TRUE(Form.OggFormatRadio.Checked());
    // The option counts in hundredths, so 35 becomes 0.35; the comparison allows for float
    // rounding.
    EXPECT_FLOAT_EQ(Form.VorbisOut1->Compression(), 0.35f);
    EXPECT_EQ(Form.VorbisOut1->DesiredNominalBitrate(), bbr128);
    EXPECT_EQ(Form.VorbisOut1->DesiredMaximumBitrate(), bbr160);
    EXPECT_TRUE(Form.OggStereoRadio.Checked());
}

TEST_F(CliModel, FlacAndOpusValuesReachTheirEncoders) {
    // Zero is a real level and must not be mistaken for a value not given. The Opus bitrate of 510
    // likewise tries the upper end of its range.
    Apply({"-f", "flac", "--flac-level", "0"});
    EXPECT_EQ(Form.FLACOut1->CompressionLevel(), 0);
    Apply({"-f", "opus", "--opus-bitrate", "510", "--opus-mode", "cvbr", "--opus-channels", "mono"});
    EXPECT_TRUE(Form.OpusFormatRadio.Checked());
    EXPECT_EQ(Form.OpusOut1->Bitrate(), 510);
    EXPECT_EQ(Form.OpusOut1->BitrateMode(), obmCVBR);
    EXPECT_TRUE(Form.OpusMonoRadio.Checked());
}

TEST_F(CliModel, ValuesTheWindowRefusesTogether) {
    // Only the lower bound is given, so it is compared with the model's own upper bound, 192,
    // which the message names as if it had been typed.
    EXPECT_EQ(ApplyError({"-f", "mp3", "--vbr-min", "256"}),
              "--vbr-min 256 is above --vbr-max 192: the range may not cross");
    EXPECT_EQ(ApplyError({"-f", "mp3", "--vbr-min", "64", "--vbr-max", "32"}),
              "--vbr-min 64 is above --vbr-max 32: the range may not cross");
    // No other bitrate is on this command line, so the 96 is weighed against those the window
    // already holds.
    EXPECT_EQ(ApplyError({"-f", "ogg", "--ogg-max", "96"}),
              "--ogg-max: the window does not take 96 with the other bitrates given");
    // Equal bounds do not cross: 32 is not above 32.
    EXPECT_EQ(ApplyError({"-f", "mp3", "--vbr-min", "32", "--vbr-max", "32"}), "(no error)");
    EXPECT_EQ(Form.MP3Out1->VBRMaxBitrate(), 32);
}

// Arguments for Option with Value, after the format the option belongs to.
std::vector<std::string> WithItsFormat(const std::string& Option, const std::string& Value) {
    // The parser refuses an option of another format, so the first format the option belongs to is
    // put in front: --opus-mode with cbr becomes "-f opus --opus-mode cbr". An option without
    // formats is passed alone.
    for (const TOptionSpec& spec : OptionSpecs())
        if (spec.Long == Option && !spec.Formats.empty())
            return {"-f", spec.Formats.front(), Option, Value};
    return {Option, Value};
}

// Each choice's control follows its item list, so that a choice added to a list is taken at its place.
TEST_F(CliModel, EveryNamedItemSelectsItsPlace) {
    // Each row ties an option to its item list and to the control that should follow it; the
    // pointers refer to the fixture's Form, which outlives the loop.
    const std::vector<std::tuple<std::string, const TOptionItems*, TRadioGroup*>> groups{
        {"--format", &OutputFormatItems(), &Form.OutputFormatGroup},
        {"--bits", &BitsPerSampleItems(), &Form.BitsGroup},
        {"--channels", &WavChannelItems(), &Form.WavChannelsGroup},
        {"--rate", &SamplingFrequencyItems(), &Form.FrequencyGroup},
        {"--mp3-channels", &Mp3ChannelItems(), &Form.Mp3ChannelsGroup},
        {"--ogg-channels", &OggChannelItems(), &Form.OggChannelsGroup},
        {"--opus-mode", &OpusModeItems(), &Form.OpusModeGroup},
        {"--opus-channels", &OpusChannelItems(), &Form.OpusChannelsGroup}};
    for (const auto& [option, items, group] : groups) {
        // An item added without a button, or a button without an item, shows up here before the
        // places are compared.
        EXPECT_EQ(group->Buttons().size(), items->size()) << option;
        for (size_t i = 0; i < items->size(); ++i) {
            // Each name goes through the parser as well, so this also proves that the option
            // accepts every name in its list.
            Apply(WithItsFormat(option, (*items)[i].Name));
            EXPECT_EQ(group->ItemIndex(), static_cast<int32_t>(i)) << option << " " << (*items)[i].Name;
            EXPECT_EQ(group->Buttons()[i]->Caption(), (*items)[i].Caption);
        }
    }
    const std::vector<std::tuple<std::string, const TOptionItems*, TComboBox*>> boxes{
        {"--wav-type", &WavTypeItems(), &Form.ComboBox1},
        {"--bitrate", &Mp3BitrateItems(), &Form.ComboBox2},
        {"--mp3-rate", &Mp3SampleRateItems(), &Form.ComboBox3},
        {"--ogg-nominal", &OggBitrateItems(), &Form.ComboBox5}};
    for (const auto& [option, items, box] : boxes)
        for (size_t i = 0; i < items->size(); ++i)
            if (!(*items)[i].Name.empty()) {
                // An item with an empty name cannot be chosen from the command line and is
                // skipped, but it still counts as a place, so i remains the index in the full
                // list.
                Apply(WithItsFormat(option, (*items)[i].Name));
                EXPECT_EQ(box->ItemIndex(), static_cast<int32_t>(i)) << option << " " << (*items)[i].Name;
            }
}

} // namespace

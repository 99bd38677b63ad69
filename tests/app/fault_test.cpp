// Faults around a conversion job: a destination on a full device or in a folder no one may write, sources
// deleted, truncated or replaced between adding and converting, sources that are folders or FIFOs, names a
// shell would mangle, a source that is its own destination under another name, and a codec library missing at
// start-up. A failed row shows its error and never "Done"; nothing hangs.
#include "job_fixture.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/codec_library.h"
#include "codecs/bindings/lame_library.h"
#include "codecs/bindings/mad_library.h"
#include "codecs/bindings/ogg_library.h"
#include "codecs/bindings/vorbisenc_library.h"
#include "codecs/bindings/vorbisfile_library.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct TTarget {
    const char* Label;
    const char* Radio;
    const char* Extension;
};

void PrintTo(const TTarget& Target, std::ostream* Out) {
    *Out << Target.Label;
}

enum class TSourceKind { Wav, Mp3, Ogg, Flac, Opus };

class FaultTest : public TJobTest, public ::testing::WithParamInterface<TTarget> {
protected:
    FaultTest() { Form->FormatRadio(GetParam().Radio).Click(); }

    std::string MakeSource(TSourceKind Kind, const std::string& Stem, double Seconds = 0.2) {
        switch (Kind) {
        case TSourceKind::Wav:
            return MakeWav(Stem + ".wav", 2, 44100, 16, Seconds);
        case TSourceKind::Mp3:
            return MakeMp3(Stem + ".mp3", 2, 44100, Seconds);
        case TSourceKind::Ogg:
            return MakeOgg(Stem + ".ogg", 2, 44100, Seconds);
        case TSourceKind::Flac:
            return MakeFlac(Stem + ".flac", 2, 44100, Seconds);
        case TSourceKind::Opus:
            return MakeOpus(Stem + ".opus", 2, 44100, Seconds);
        }
        return {};
    }
    std::string OutName(const std::string& Stem) const { return Out(Stem + GetParam().Extension); }

    // The row ended with an error and never showed "Done".
    void ExpectFailed(int32_t Index) {
        const std::vector<std::string> statuses = Statuses(Index);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Done"), 0) << Row(Index).FullPath;
        EXPECT_NE(Row(Index).Status, "Done") << Row(Index).FullPath;
        EXPECT_NE(Row(Index).ErrorText, "") << Row(Index).FullPath;
    }
    void ExpectDone(int32_t Index) {
        EXPECT_EQ(Row(Index).Status, "Done") << Row(Index).FullPath << ": " << Row(Index).ErrorText;
        EXPECT_EQ(Row(Index).ErrorText, "") << Row(Index).FullPath;
    }
    static TDecodedAudio Decoded(const std::string& Path) {
        const std::string extension = GetParam().Extension;
        return extension == ".wav"    ? ReadWavFile(Path)
               : extension == ".mp3"  ? DecodeMp3File(Path)
               : extension == ".flac" ? ReadFlacFile(Path)
               : extension == ".opus" ? ReadOpusFile(Path)
                                      : ReadOggFile(Path);
    }
    // The output decodes to audio of about Seconds.
    void ExpectAudio(const std::string& Path, double Seconds) {
        const TDecodedAudio audio = Decoded(Path);
        ASSERT_GT(audio.SampleRate, 0) << Path;
        // MP3 encoders and decoders add up to two frames at either end.
        EXPECT_NEAR(static_cast<double>(audio.Frames()) / audio.SampleRate, Seconds, 0.15) << Path;
    }
};

const std::vector<TSourceKind> EverySource = {TSourceKind::Wav, TSourceKind::Mp3, TSourceKind::Ogg,
                                              TSourceKind::Flac, TSourceKind::Opus};

// Writing Path writes a device that is always full: a node of its own where the system lets this user make
// one (so that no other test's lock on /dev/full is in the way), else a link to /dev/full.
void MakeFullDevice(const std::string& Path) {
    if (::mknod(Path.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
        fs::create_symlink("/dev/full", Path);
}

TEST_P(FaultTest, FullDeviceFailsEachRowAndTheJobGoesOn) {
    for (const TSourceKind kind : EverySource) {
        const std::string stem = "full" + std::to_string(static_cast<int>(kind));
        AddRow(MakeSource(kind, stem));
        MakeFullDevice(OutName(stem));
    }
    AddRow(MakeSource(TSourceKind::Wav, "fine"));
    Convert();
    const auto sources = static_cast<int32_t>(EverySource.size());
    for (int32_t i = 0; i < sources; ++i) {
        ExpectFailed(i);
        EXPECT_NE(Row(i).ErrorText.find("No space left on device"), std::string::npos) << Row(i).ErrorText;
    }
    ExpectDone(sources);
    ExpectAudio(OutName("fine"), 0.2);
}

// A folder the file system refuses new files in, for every user: a folder without write permission (which
// the superuser ignores), and sysfs, which never takes new files.
std::vector<std::string> UnwritableFolders(const TScratchDir& Dir) {
    std::vector<std::string> folders;
    if (::geteuid() != 0) {
        const std::string locked = Dir.Path("locked");
        fs::create_directory(locked);
        ::chmod(locked.c_str(), 0555);
        folders.push_back(locked);
    }
    constexpr long SysfsMagic = 0x62656572;
    struct statfs info {};
    if (::statfs("/sys", &info) == 0 && info.f_type == SysfsMagic)
        folders.push_back("/sys");
    return folders;
}

TEST_P(FaultTest, UnwritableFolderFailsTheRow) {
    const std::vector<std::string> folders = UnwritableFolders(Dir);
    if (folders.empty())
        GTEST_SKIP() << "no folder here refuses new files to this user";
    for (const std::string& folder : folders)
        for (const TSourceKind kind : EverySource) {
            SCOPED_TRACE(folder + " " + std::to_string(static_cast<int>(kind)));
            Form->OutputFolderEdit.SetText(folder);
            AddRow(MakeSource(kind, "song"));
            Convert();
            ExpectFailed(0);
            EXPECT_FALSE(fs::exists(folder + "/song" + GetParam().Extension));
            Form->RemoveAllRows();
        }
}

TEST_P(FaultTest, SourceDeletedAfterAddingFailsItsRowAndNothingIsWritten) {
    for (const TSourceKind kind : EverySource) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string source = MakeSource(kind, "gone", 1.2);
        Form->WMDropFiles({source});
        ASSERT_EQ(Form->ListView1.Count(), 1);
        fs::remove(source);
        Convert();
        ExpectFailed(0);
        EXPECT_FALSE(fs::exists(OutName("gone")));
        Form->RemoveAllRows();
    }
}

// Cut inside its header the source is refused; cut inside its audio it converts what is left, but for a
// FLAC file, whose header gives its length: that one is damaged and says so.
TEST_P(FaultTest, SourceTruncatedAfterAdding) {
    for (const TSourceKind kind : EverySource) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string header = MakeSource(kind, "header", 1.2);
        const std::string part = MakeSource(kind, "part", 3);
        Form->WMDropFiles({header, part});
        ASSERT_EQ(Form->ListView1.Count(), 2);
        fs::resize_file(header, 20);
        fs::resize_file(part, fs::file_size(part) * 3 / 4);
        Form->ListView1.Row(1).Selected = true;
        Form->RemoveSelectedRows();
        Convert();
        ExpectFailed(0);
        EXPECT_FALSE(fs::exists(OutName("header")));
        Form->RemoveAllRows();

        fs::remove(OutName("part"));
        AddRow(part);
        Convert();
        if (kind == TSourceKind::Flac) {
            ExpectFailed(0);
            EXPECT_NE(Row(0).ErrorText.find("ends after"), std::string::npos) << Row(0).ErrorText;
            EXPECT_FALSE(fs::exists(OutName("part")));
            Form->RemoveAllRows();
            continue;
        }
        ExpectDone(0);
        const TDecodedAudio audio = Decoded(OutName("part"));
        ASSERT_GT(audio.SampleRate, 0);
        const double seconds = static_cast<double>(audio.Frames()) / audio.SampleRate;
        EXPECT_GT(seconds, 1.0);
        EXPECT_LT(seconds, 2.9);
        Form->RemoveAllRows();
    }
}

TEST_P(FaultTest, SourcesThatAreFoldersOrFifosAreRefusedWithoutHanging) {
    std::vector<std::string> paths;
    for (const char* extension : {".wav", ".mp3", ".ogg", ".flac", ".opus"}) {
        const std::string folder = Dir.Path(std::string("folder") + extension);
        fs::create_directory(folder);
        const std::string fifo = Dir.Path(std::string("fifo") + extension);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        paths.insert(paths.end(), {folder, fifo});
    }
    // Adding reads their information: none is usable, so no row is kept.
    Form->WMDropFiles(paths);
    EXPECT_EQ(Form->ListView1.Count(), 0);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        AddRow(path, "out");
        Convert();
        ExpectFailed(0);
        EXPECT_FALSE(fs::exists(OutName("out")));
        Form->RemoveAllRows();
    }
}

TEST_P(FaultTest, NamesWithSpacesQuotesOtherLettersAndLeadingDashesAreKeptAsTheyAre) {
    const std::vector<std::string> stems = {
        "-n leading dash",           "--help",         "it's \"quoted\" & $HOME `x` ; |",
        "Ünïcødé – Ελληνικά 日本語", "  two  spaces ",
    };
    OutFolder = Dir.Path("-out 'folder' é");
    fs::create_directory(OutFolder);
    Form->OutputFolderEdit.SetText(OutFolder);
    for (size_t i = 0; i < stems.size(); ++i)
        AddRow(MakeSource(EverySource[i % EverySource.size()], stems[i]));
    Convert();
    for (size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i]);
        ExpectDone(static_cast<int32_t>(i));
        ExpectAudio(OutName(stems[i]), 0.2);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(OutFolder), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(stems.size()));
}

TEST_P(FaultTest, SourceThatIsTheDestinationUnderAnotherNameIsRefusedAndKept) {
    for (const TSourceKind kind : EverySource) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The output name is a second name of the source file.
        const std::string source = MakeSource(kind, "song" + std::to_string(static_cast<int>(kind)));
        const std::string link = "link" + std::to_string(static_cast<int>(kind));
        if (fs::path(source).extension() != GetParam().Extension)
            continue;
        fs::create_hard_link(source, OutName(link));
        const std::vector<uint8_t> before = FileBytes(source);
        AddRow(source, link);
        Convert();
        ExpectFailed(0);
        EXPECT_EQ(FileBytes(source), before);
        Form->RemoveAllRows();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, FaultTest,
                         ::testing::Values(TTarget{"Wav", "wav", ".wav"}, TTarget{"Mp3", "mp3", ".mp3"},
                                           TTarget{"Ogg", "ogg", ".ogg"}, TTarget{"Flac", "flac", ".flac"},
                                           TTarget{"Opus", "opus", ".opus"}),
                         [](const auto& Info) { return std::string(Info.param.Label); });

struct TLibraryCase {
    std::string* FileName;
    // Loads the library again under its file name; none for the MP3 encoder's, which its component loads.
    void (*Load)();
    const char* Message;
};

TEST(StartUpFault, MissingCodecLibraryStopsTheWindowFromBeingMadeWithItsMessage) {
    const std::vector<TLibraryCase> cases = {
        {&ogg::LibraryFileName, ogg::LoadLibrary, "ogg.dll library could not be loaded."},
        {&Codec::LibraryFileName, Codec::LoadLibrary, "vorbis.dll library could not be loaded."},
        {&VorbisFile::LibraryFileName, VorbisFile::LoadLibrary,
         "vorbisfile.dll library could not be loaded."},
        {&VorbisEnc::LibraryFileName, VorbisEnc::LoadLibrary, "vorbisenc.dll library could not be loaded."},
        {&MAD::LibraryFileName, MAD::LoadLibrary, "MADLib.dll library could not be loaded."},
        {&lame::LibraryFileName, nullptr, "lame_enc.dll library could not be loaded."},
    };
    TFakePlatformServices services;
    for (const TLibraryCase& c : cases) {
        SCOPED_TRACE(c.Message);
        const std::string real = *c.FileName;
        *c.FileName = "libqpx-no-such-library.so.0";
        if (c.Load)
            c.Load();
        std::string message;
        try {
            TForm1 form(services);
        } catch (const std::exception& E) {
            message = E.what();
        }
        *c.FileName = real;
        if (c.Load)
            LoadCodecLibraries();
        EXPECT_EQ(message, c.Message);
    }
    // With every library back the window is made again.
    EXPECT_NO_THROW(TForm1 form(services));
}

} // namespace

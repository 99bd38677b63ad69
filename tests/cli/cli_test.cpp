// The command-line program end to end: every source kind to every target, options, the per-file lines and
// exit statuses, refused and failing files, parallel runs, Ctrl-C.
#include "converters/replay_gain.h"
#include "fileinfo/flac_file.h"
#include "fileinfo/mp3_stream_info.h"
#include "fileinfo/ogg_opus.h"
#include "fileinfo/ogg_vorbis.h"
#include "fileinfo/tag_reader.h"
#include "fileinfo/tag_writer.h"
#include "fileinfo/wav_file.h"
#include "support/external_program.h"
#include "support/loudness_signals.h"
#include "support/scratch_files.h"
#include "support/tag_peers.h"
#include "support/test_signals.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace {

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// How a run is set up beyond its arguments.
struct TRunSetup {
    // The signals sent, one after the other, once Interrupt returns true.
    std::vector<int> Signals{SIGINT};
    // Standard output a pipe nobody reads from, as after "| head -n0".
    bool ClosedOut = false;
    // The working folder; empty: the test's own.
    std::string Folder;
};

// Runs the program with Arguments; when Interrupt is given, the setup's signals are sent once it returns
// true. Input, when given, is the program's standard input (a few kilobytes at most: it is written before
// the program starts).
TRun RunCli(const std::vector<std::string>& Arguments, const std::function<bool()>& Interrupt = {},
            const std::string& Program = QPX_CLI_PROGRAM,
            const std::optional<std::string>& Input = std::nullopt, const TRunSetup& Setup = {}) {
    std::vector<std::string> all{Program};
    all.insert(all.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    if (!Setup.Folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, Setup.Folder.c_str());
    if (Setup.ClosedOut)
        close(out[0]);
    int in[2] = {-1, -1};
    if (Input) {
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(write(in[1], Input->data(), Input->size()), static_cast<ssize_t>(Input->size()));
        close(in[1]);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, in[0]);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (Input)
        close(in[0]);
    close(out[1]);
    close(err[1]);
    TRun run;
    if (spawned != 0)
        return run;
    bool interrupted = false;
    std::array<pollfd, 2> fds{{{Setup.ClosedOut ? -1 : out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    int open = Setup.ClosedOut ? 1 : 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        poll(fds.data(), fds.size(), 20);
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.Out : run.Err).append(buffer, static_cast<size_t>(n));
            }
        }
        if (Interrupt && !interrupted && Interrupt()) {
            for (const int signal : Setup.Signals)
                kill(pid, signal);
            interrupted = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the program on a pseudo-terminal of Columns columns as its standard output and error; returns what
// the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& Arguments, unsigned short Columns) {
    std::vector<std::string> all{QPX_CLI_PROGRAM};
    all.insert(all.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_col = Columns;
    size.ws_row = 24;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::string received;
    if (pid < 0)
        return received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    pollfd fd{terminal, POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        poll(&fd, 1, 100);
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EAGAIN)
            break; // the program has closed the terminal
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    return received;
}

std::vector<uint8_t> PcmWav(int32_t Frames, int32_t Channels, int32_t Rate, uint32_t Seed = 1) {
    const std::vector<int16_t> samples =
        Seed == 0 ? SineFrames(Frames, Channels, Rate, 440) : NoiseFrames(Frames, Channels, Seed, 8000);
    std::vector<uint8_t> data(samples.size() * 2);
    std::memcpy(data.data(), samples.data(), data.size());
    return TWavImage()
        .Format(PcmFormat(static_cast<uint16_t>(Channels), static_cast<uint32_t>(Rate), 16))
        .Data(data)
        .Bytes();
}

std::vector<uint8_t> ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Cli : public ::testing::Test {
protected:
    TScratchDir Scratch;
    std::string Out = Scratch.Path("out");
    void SetUp() override { std::filesystem::create_directories(Out); }
    std::string Wav(const std::string& Name, int32_t Seconds10 = 10, int32_t Channels = 2,
                    int32_t Rate = 44100) {
        return Scratch.Write(Name, PcmWav(Rate * Seconds10 / 10, Channels, Rate, 0));
    }
};

TEST_F(Cli, EverySourceKindToEveryTarget) {
    const std::string wav = Wav("tone.wav");
    for (const char* target : {"mp3", "ogg", "flac", "opus"}) {
        const TRun run = RunCli({"-q", "-f", target, "-o", Scratch.Path(""), wav});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "done " + wav + " -> " + Scratch.Path("tone.") + target + "\n");
    }

    for (const char* sourceKind : {"wav", "mp3", "ogg", "flac", "opus"}) {
        const std::string source = Scratch.Path(std::string("tone.") + sourceKind);
        for (const std::string target : {"wav", "mp3", "ogg", "flac", "opus"}) {
            SCOPED_TRACE(std::string(sourceKind) + " -> " + target);
            const std::string folder = Out + "/" + sourceKind + "-" + target;
            std::filesystem::create_directories(folder);
            const TRun run = RunCli({"-q", "-f", target, "-o", folder, source});
            ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
            const std::string output = folder + "/tone." + target;
            EXPECT_EQ(run.Out, "done " + source + " -> " + output + "\n");
            // Opus decodes at 48000 Hz; every other target keeps 44100 Hz.
            const bool opusRate = target == "opus" || (std::string(sourceKind) == "opus" && target != "wav");
            if (target == "wav") {
                TWAVfile info;
                ASSERT_TRUE(info.ReadFileInfo(output));
                EXPECT_EQ(info.SampleRate(), 44100u);
                EXPECT_NEAR(info.PlayTime(), 1.0, 0.1);
            } else if (target == "mp3") {
                TMP3StreamInfo info;
                ASSERT_TRUE(info.ReadFileInfo(output));
                EXPECT_EQ(info.SampleRate(), opusRate ? 48000 : 44100);
                EXPECT_EQ(info.BitRate(), 128);
            } else if (target == "ogg") {
                TOggVorbis info;
                ASSERT_TRUE(info.ReadFileInfo(output));
                EXPECT_TRUE(info.IsValid());
                EXPECT_EQ(info.SampleRate(), opusRate ? 48000 : 44100);
            } else if (target == "flac") {
                TFLACfile info;
                ASSERT_TRUE(info.ReadFileInfo(output));
                EXPECT_TRUE(info.IsValid());
                EXPECT_EQ(info.SampleRate(), opusRate ? 48000 : 44100);
                EXPECT_NEAR(info.PlayTime(), 1.0, 0.1);
            } else {
                TOggOpus info;
                ASSERT_TRUE(info.ReadFileInfo(output));
                EXPECT_TRUE(info.IsValid());
                EXPECT_NEAR(info.PlayTime(), 1.0, 0.1);
            }
        }
    }
}

// Albums by tag take in files of several folders, whichever of the parallel runs converts each; by folder
// each folder is one. The gains are those ffmpeg measures.
TEST_F(Cli, ReplayGainAlbumsByTagOrFolder) {
    if (MutagenPython().empty() || FindProgram("ffmpeg").empty())
        GTEST_SKIP() << "mutagen or ffmpeg is not installed";
    const std::vector<TLoudnessSignal> one{PinkNoise(5, 2, 44100, 0.08, 91), PinkNoise(7, 2, 44100, 0.5, 92)};
    const TLoudnessSignal two = Sine(3, 2, 44100, 440, 0.2);
    // FLAC sources in three folders, tagged by the program itself.
    const std::vector<std::tuple<std::string, TLoudnessSignal, std::string>> sources{
        {"a", one[0], "One"}, {"b", one[1], "One"}, {"c", two, "Two"}};
    std::vector<std::string> flacs;
    for (const auto& [folder, signal, album] : sources) {
        const std::string wav = WriteLoudnessWav(Scratch, folder + ".wav", signal);
        ASSERT_EQ(RunCli({"-q", "-f", "flac", "--album", album, "-o", Scratch.Path(folder), wav}).Status, 0);
        flacs.push_back(Scratch.Path(folder + "/" + folder + ".flac"));
    }
    const auto gain = [](const std::string& Path, const std::string& Key) {
        const std::optional<TPeerTags> tags = MutagenTags(Path);
        const auto found = tags ? tags->find(Key) : TPeerTags::const_iterator();
        return tags && found != tags->end() ? std::strtod(found->second.front().c_str(), nullptr) : 999.0;
    };
    const std::optional<TPeerMeasure> whole =
        FfmpegMeasure(Scratch, WriteLoudnessWav(Scratch, "one.wav", Concatenated(one)));
    ASSERT_TRUE(whole.has_value());

    std::vector<std::string> byTag{"-q",    "-f",         "ogg", "-j", "2", "--replaygain",
                                   "album", "--album-by", "tag", "-o", Out};
    byTag.insert(byTag.end(), flacs.begin(), flacs.end());
    TRun run = RunCli(byTag);
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const char* name : {"a", "b"})
        EXPECT_NEAR(gain(Out + "/" + name + ".ogg", "REPLAYGAIN_ALBUM_GAIN"),
                    ReplayGainReferenceLufs - whole->Lufs, PeerTolerance)
            << name;
    const std::optional<TPeerMeasure> c = FfmpegMeasure(Scratch, Scratch.Path("c.wav"));
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(gain(Out + "/c.ogg", "REPLAYGAIN_TRACK_GAIN"), ReplayGainReferenceLufs - c->Lufs,
                PeerTolerance);
    EXPECT_EQ(gain(Out + "/c.ogg", "REPLAYGAIN_ALBUM_GAIN"), gain(Out + "/c.ogg", "REPLAYGAIN_TRACK_GAIN"));

    std::vector<std::string> byFolder{"-q", "-f", "ogg", "--replaygain", "album", "-o", Out};
    byFolder.insert(byFolder.end(), flacs.begin(), flacs.end());
    run = RunCli(byFolder);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(gain(Out + "/a.ogg", "REPLAYGAIN_ALBUM_GAIN"), gain(Out + "/a.ogg", "REPLAYGAIN_TRACK_GAIN"));
    EXPECT_NE(gain(Out + "/a.ogg", "REPLAYGAIN_ALBUM_GAIN"), gain(Out + "/b.ogg", "REPLAYGAIN_ALBUM_GAIN"));
}

// 16-bit PCM goes into FLAC sample for sample, as the flac tool decodes it; the pages' options reach the
// encoders.
// --normalize: each file to -18 LUFS under -1 dBTP (as ffmpeg measures it), or, on two parallel runs,
// the files of one folder by the album's gain so that their difference stays; FLAC is left as it is.
TEST_F(Cli, NormalizeToTrackOrAlbumGain) {
    if (FindProgram("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    std::filesystem::create_directories(Scratch.Path("in"));
    const std::vector<std::string> sources{
        WriteLoudnessWav(Scratch, "in/soft.wav", PinkNoise(3, 2, 44100, 0.04, 71)),
        WriteLoudnessWav(Scratch, "in/strong.wav", PinkNoise(3, 2, 44100, 0.4, 72))};
    const auto measure = [&](const std::string& Path) {
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Scratch, Path);
        EXPECT_TRUE(peer.has_value()) << Path;
        return peer.value_or(TPeerMeasure{0, 0});
    };
    std::vector<double> sourceLufs;
    for (const std::string& source : sources)
        sourceLufs.push_back(measure(source).Lufs);
    for (const std::string format : {"mp3", "opus", "flac"})
        for (const std::string mode : {"track", "album"}) {
            SCOPED_TRACE(format + " " + mode);
            std::vector<std::string> arguments{"-q", "-f",         format,    "-j", "2", "--normalize",
                                               mode, "--existing", "replace", "-o", Out};
            arguments.insert(arguments.end(), sources.begin(), sources.end());
            const TRun run = RunCli(arguments);
            ASSERT_EQ(run.Status, 0) << run.Err;
            const TPeerMeasure soft = measure(Out + "/soft." + format);
            const TPeerMeasure strong = measure(Out + "/strong." + format);
            if (format == "flac") {
                EXPECT_NEAR(soft.Lufs, sourceLufs[0], 0.1);
                EXPECT_NEAR(strong.Lufs, sourceLufs[1], 0.1);
                continue;
            }
            EXPECT_LE(std::max(soft.PeakDb, strong.PeakDb), -1.0 + 0.5);
            if (mode == "track") {
                EXPECT_NEAR(soft.Lufs, ReplayGainReferenceLufs, 0.5);
                EXPECT_NEAR(strong.Lufs, ReplayGainReferenceLufs, 0.5);
            } else {
                EXPECT_NEAR(strong.Lufs - soft.Lufs, sourceLufs[1] - sourceLufs[0], 0.5);
            }
        }
}

TEST_F(Cli, FlacAndOpusOptions) {
    const std::string wav = Scratch.Write("noise.wav", PcmWav(44100, 2, 44100, 7));
    TRun run = RunCli({"-q", "-f", "flac", "--flac-level", "0", "-o", Out, wav});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::string fast = Out + "/fast.flac";
    std::filesystem::rename(Out + "/noise.flac", fast);
    run = RunCli({"-q", "-f", "flac", "--flac-level=8", "-o", Out, wav});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_LT(std::filesystem::file_size(Out + "/noise.flac"), std::filesystem::file_size(fast));
    if (const std::string flac = FindProgram("flac"); !flac.empty()) {
        ASSERT_EQ(RunProgram({flac, "-s", "-d", "-f", "-o", Out + "/back.wav", Out + "/noise.flac"}), 0);
        const std::vector<uint8_t> source = ReadFile(wav), back = ReadFile(Out + "/back.wav");
        ASSERT_GE(back.size(), 44u);
        EXPECT_TRUE(std::equal(source.begin() + 44, source.end(), back.end() - (source.size() - 44)));
        EXPECT_EQ(back.size() - 44, source.size() - 44);
    }

    const auto opusSize = [&](const std::vector<std::string>& Options) {
        std::vector<std::string> arguments{"-q", "-f", "opus", "-o", Out};
        arguments.insert(arguments.end(), Options.begin(), Options.end());
        arguments.push_back(wav);
        const TRun opus = RunCli(arguments);
        EXPECT_EQ(opus.Status, 0) << opus.Out << opus.Err;
        TOggOpus info;
        EXPECT_TRUE(info.ReadFileInfo(Out + "/noise.opus"));
        return std::pair{info.AverageKbps(), static_cast<int>(info.ChannelCount())};
    };
    const auto [low, lowChannels] = opusSize({"--opus-bitrate", "32", "--opus-mode", "cbr"});
    EXPECT_NEAR(low, 32, 8);
    EXPECT_EQ(lowChannels, 2);
    const auto [high, highChannels] = opusSize({"--opus-bitrate", "256", "--opus-mode", "cvbr"});
    EXPECT_GT(high, 160);
    const auto [mono, monoChannels] = opusSize({"--opus-channels", "mono"});
    EXPECT_EQ(monoChannels, 1);
}

TEST_F(Cli, WavOptionsShapeTheOutput) {
    const std::string wav = Wav("a.wav");
    struct Case {
        std::vector<std::string> Options;
        uint32_t Rate;
        uint16_t Channels, Bits, Tag;
    };
    for (const Case& c : {Case{{"--rate", "22050", "--channels", "mono", "--bits", "8"}, 22050, 1, 8, 1},
                          Case{{"--wav-type", "ima"}, 44100, 2, 4, 17},
                          Case{{"--rate", "8000", "--channels", "stereo"}, 8000, 2, 16, 1},
                          // More than 16 bits are written as WAVE_FORMAT_EXTENSIBLE.
                          Case{{"--rate", "keep", "--bits", "24"}, 44100, 2, 24, 0xFFFE},
                          Case{{"--rate", "96000"}, 96000, 2, 16, 1}}) {
        std::vector<std::string> arguments{"-q", "-o", Out};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.push_back(wav);
        const TRun run = RunCli(arguments);
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        // The writer's headers keep "fmt " at its canonical place.
        const std::vector<uint8_t> bytes = ReadFile(Out + "/a.wav");
        ASSERT_GT(bytes.size(), 44u);
        const auto le = [&](size_t At, int Size) {
            uint32_t value = 0;
            for (int i = Size - 1; i >= 0; --i)
                value = value << 8 | bytes[At + static_cast<size_t>(i)];
            return value;
        };
        EXPECT_EQ(le(20, 2), c.Tag);
        EXPECT_EQ(le(22, 2), c.Channels);
        EXPECT_EQ(le(24, 4), c.Rate);
        EXPECT_EQ(le(34, 2), c.Bits);
    }
}

TEST_F(Cli, Mp3OptionsAndTags) {
    const std::string wav = Wav("song.wav");
    const TRun run = RunCli({"-q", "-f", "mp3", "-o", Out, "--bitrate", "64", "--title", "A title", "--genre",
                             "AlternRock", "--track", "7", wav});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    TMP3StreamInfo info;
    ASSERT_TRUE(info.ReadFileInfo(Out + "/song.mp3"));
    EXPECT_EQ(info.BitRate(), 64);
    const std::vector<uint8_t> bytes = ReadFile(Out + "/song.mp3");
    ASSERT_GT(bytes.size(), 128u);
    const std::string tag(bytes.end() - 128, bytes.end());
    EXPECT_EQ(tag.substr(0, 3), "TAG");
    EXPECT_EQ(tag.substr(3, 7), "A title");
    EXPECT_EQ(static_cast<uint8_t>(tag[126]), 7);
    EXPECT_EQ(static_cast<uint8_t>(tag[127]), 40); // AlternRock
}

// The tag options on a tagged source: an empty one removes its field, the name pattern reads the tag, the
// program left out of ENCODER, a picture over the limit left out with a warning, and ID3v2 left out of MP3s.
TEST_F(Cli, TagOptionsNamesAndPictures) {
    const std::string source = Scratch.Path("src/song.flac");
    ASSERT_EQ(RunCli({"-q", "-f", "flac", "-o", Scratch.Path("src"), Wav("song.wav")}).Status, 0);
    TTagModel tags;
    tags.Set("TITLE", "Old title");
    tags.Set("ARTIST", "Band");
    tags.Set("ALBUM", "Disc");
    tags.Pictures.push_back({TTagPicture::FrontCover, "image/jpeg", "", std::vector<uint8_t>(3000, 0xD8)});
    WriteTags(source, TTagFormat::Flac, tags);

    // Every target carries the source's fields with the option's value in place of its own; MP3 files take
    // the whole tag only with --copy-tags, which copies the title too.
    const std::pair<std::string, std::string> targets[] = {{"wav", "New title"},
                                                           {"ogg", "New title"},
                                                           {"flac", "New title"},
                                                           {"opus", "New title"},
                                                           {"mp3", "Old title"}};
    for (const auto& [format, title] : targets) {
        SCOPED_TRACE(format);
        const std::string folder = Scratch.Path("each");
        const TRun each =
            RunCli({"-q", "-f", format, "-o", folder, "--title", "New title", "--copy-tags", source});
        ASSERT_EQ(each.Status, 0) << each.Out << each.Err;
        const TTagModel got = ReadTags(folder + "/song." + format);
        EXPECT_EQ(got.Value("TITLE"), title);
        EXPECT_EQ(got.Value("ARTIST"), "Band");
        EXPECT_EQ(got.Value("ENCODER"), "Quillaphonetix");
        EXPECT_EQ(got.Pictures.size(), format == "wav" ? 0u : 1u);
    }

    TRun run = RunCli({"-f", "opus", "-o", Out, "--title", "", "--comment", "Live", "--name",
                       "{artist}/{album}/{title}", "--no-encoder-tag", "--max-picture-kb", "2", source});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::string opus = Out + "/Band/Disc/song.opus";
    EXPECT_NE(run.Out.find("done " + source + " -> " + opus), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("warning " + source + ": "), std::string::npos) << run.Out;
    const TTagModel written = ReadTags(opus);
    EXPECT_FALSE(written.Has("TITLE"));
    EXPECT_FALSE(written.Has("ENCODER"));
    EXPECT_EQ(written.Value("ARTIST"), "Band");
    EXPECT_EQ(written.Value("COMMENT"), "Live");
    EXPECT_TRUE(written.Pictures.empty());

    run = RunCli({"-q", "-f", "mp3", "-o", Out, "--id3v2", "none", "--artist", "Typed", source});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    const std::vector<uint8_t> mp3 = ReadFile(Out + "/song.mp3");
    ASSERT_GT(mp3.size(), 128u);
    EXPECT_NE(std::string(mp3.begin(), mp3.begin() + 3), "ID3");
    const std::string id3v1(mp3.end() - 128, mp3.end());
    EXPECT_EQ(id3v1.substr(0, 3), "TAG");
    EXPECT_EQ(id3v1.substr(33, 5), "Typed");
}

TEST_F(Cli, BadUsageExitsWithTwo) {
    const std::string wav = Wav("a.wav");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--frobnicate", wav},
                                                      {"-f", "aac", wav},
                                                      {"--flac-level", "9", wav},
                                                      {"--opus-bitrate", "5", wav},
                                                      {"--opus-bitrate", "511", wav},
                                                      {"--opus-mode", "abr", wav},
                                                      {"--opus-channels", "5.1", wav},
                                                      {"--rate", "12345", wav},
                                                      {"--bitrate", "100", wav},
                                                      {"--vbr-min", "256", "--vbr-max", "192", wav},
                                                      {"--ogg-max", "96", wav},
                                                      {"--quality", "0", wav},
                                                      {"-o", "", wav},
                                                      {}}) {
        const TRun run = RunCli(arguments);
        EXPECT_EQ(run.Status, 2) << testing::PrintToString(arguments) << run.Out;
        EXPECT_TRUE(run.Out.empty());
        EXPECT_NE(run.Err.find("quillaphonetix-cli: "), std::string::npos);
    }
    EXPECT_EQ(RunCli({"--help"}).Status, 0);
}

// Two sources of one name into one folder: whatever the jobs, neither replaces the other; the later is
// written under the next free name, and its line says so.
TEST_F(Cli, RowsWithOneOutputGetNamesOfTheirOwnWhateverTheJobs) {
    std::filesystem::create_directories(Scratch.Path("a"));
    std::filesystem::create_directories(Scratch.Path("b"));
    const std::string first = Scratch.Write("a/song.wav", PcmWav(44100, 2, 44100, 0));
    const std::string second = Scratch.Write("b/song.wav", PcmWav(22050, 1, 44100, 0));
    for (const std::string jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(jobs);
        std::filesystem::remove_all(Out);
        std::filesystem::create_directories(Out);
        const TRun run = RunCli({"-q", "-j", jobs, "-o", Out, first, second});
        EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
        // In the order they end: they no longer wait for each other.
        std::vector<std::string> lines;
        std::istringstream out(run.Out);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"done " + first + " -> " + Out + "/song.wav",
                                                   "done " + second + " -> " + Out +
                                                       "/song (2).wav (written as song (2).wav)"}));
        EXPECT_EQ(ReadFile(Out + "/song.wav"), ReadFile(first));
        EXPECT_EQ(ReadFile(Out + "/song (2).wav"), ReadFile(second));
    }
}

// Files named one by one keep their folders with --keep-tree: below --base, else below the folder common to
// them; a file outside the base goes into the output folder itself.
TEST_F(Cli, KeepTreeForFilesNamedOneByOne) {
    for (const char* folder : {"lib/x", "lib/y/z", "other"})
        std::filesystem::create_directories(Scratch.Path(folder));
    const std::string a = Wav("lib/x/one.wav", 5), b = Wav("lib/y/z/two.wav", 5),
                      c = Wav("other/three.wav", 5);
    TRun run = RunCli({"-q", "-j", "1", "--keep-tree", "-o", Out, a, b});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out,
              "done " + a + " -> " + Out + "/x/one.wav\ndone " + b + " -> " + Out + "/y/z/two.wav\n");
    std::filesystem::remove_all(Out);
    std::filesystem::create_directories(Out);
    run = RunCli({"-q", "-j", "1", "--keep-tree", "--base", Scratch.Path("lib/y"), "-o", Out, b, c});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out, "done " + b + " -> " + Out + "/z/two.wav\ndone " + c + " -> " + Out + "/three.wav\n");
}

TEST_F(Cli, RefusedAndFailingFilesAmongGoodOnes) {
    const std::string good = Wav("good.wav");
    const std::string text = Scratch.Write("notes.txt", {'h', 'i'});
    const std::string shortWav = Wav("short.wav", 2);
    const std::string missing = Scratch.Path("missing.wav");
    const std::string folder = Scratch.Path("a folder.wav");
    std::filesystem::create_directories(folder);
    // Files whose headers are refused say what their reader found.
    const std::string fakeMp3 = Scratch.Write("fake.mp3", std::vector<uint8_t>(4096, 'x'));
    const std::string fakeOgg = Scratch.Write("fake.ogg", std::vector<uint8_t>(4096, 'x'));
    std::vector<uint8_t> noRate = PcmWav(44100, 2, 44100, 0);
    std::fill(noRate.begin() + 24, noRate.begin() + 28, 0);
    const std::string rateless = Scratch.Write("rateless.wav", noRate);
    const TRun run =
        RunCli({"-q", "-o", Out, good, text, good, shortWav, missing, folder, fakeMp3, fakeOgg, rateless});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "skipped " + text + ": not of a format the program reads\n" + "skipped " + good +
                           ": listed twice\n" + "skipped " + shortWav + ": shorter than half a second\n" +
                           "skipped " + missing + ": Cannot open file \"" + missing +
                           "\". No such file or directory\n" + "skipped " + folder +
                           ": no file of a format the program reads below it\n" + "skipped " + fakeMp3 +
                           ": no MPEG audio frames in the first megabyte\n" + "skipped " + fakeOgg +
                           ": not an Ogg Vorbis stream\n" + "skipped " + rateless + ": " +
                           "a header that gives a sampling rate of 0 Hz" + "\n" + "done " + good + " -> " +
                           Out + "/good.wav\n");
}

// Names in any letter case are the same kinds; a walk passes over files of other kinds without a word but
// says which folder it could not read, and that makes the run's status 1.
TEST_F(Cli, AnyLetterCaseIsReadAndAFolderThatCannotBeReadIsSkipped) {
    const std::string library = Scratch.Path("library");
    std::filesystem::create_directories(library + "/locked");
    const std::string loud = Wav("library/LOUD.WAV", 5), quiet = Wav("library/Quiet.Wav", 5);
    Wav("library/locked/hidden.wav", 5);
    Scratch.Write("library/cover.JPG", {0xff, 0xd8});
    std::filesystem::permissions(library + "/locked", std::filesystem::perms::none);
    std::vector<std::string> arguments{"-q", "-j", "1", "-o", Out, library};
    std::string program = QPX_CLI_PROGRAM;
    // The superuser reads every folder: the run goes on as nobody.
    if (::geteuid() == 0) {
        const std::string setpriv = FindProgram("setpriv");
        if (setpriv.empty())
            GTEST_SKIP() << "setpriv is not installed";
        std::filesystem::permissions(Scratch.Path(""), std::filesystem::perms::all);
        std::filesystem::permissions(Out, std::filesystem::perms::all);
        arguments.insert(arguments.begin(),
                         {"--reuid=65534", "--regid=65534", "--clear-groups", QPX_CLI_PROGRAM});
        program = setpriv;
    }
    const TRun run = RunCli(arguments, {}, program);
    std::filesystem::permissions(library + "/locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "skipped " + library + "/locked: the folder cannot be read (Permission denied)\n" +
                           "done " + loud + " -> " + Out + "/LOUD.wav\n" + "done " + quiet + " -> " + Out +
                           "/Quiet.wav\n");
}

// The M4A target with its bitrate: ffprobe reads the file back with the source's length.
TEST_F(Cli, M4aTargetWithItsBitrate) {
    const std::string ffprobe = FindProgram("ffprobe");
    if (ffprobe.empty())
        GTEST_SKIP() << "ffprobe is not installed";
    const std::string wav = Wav("tone.wav", 20);
    for (const int32_t kbps : {64, 256}) {
        const TRun run = RunCli({"-q", "-f", "m4a", "--aac-bitrate", std::to_string(kbps), "-o", Out, wav});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "done " + wav + " -> " + Out + "/tone.m4a\n");
        const TRun probe =
            RunCli({"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-show_entries",
                    "format=duration,bit_rate", "-of", "default=nw=1", Out + "/tone.m4a"},
                   {}, ffprobe);
        EXPECT_NE(probe.Out.find("codec_name=aac\nsample_rate=44100\nchannels=2\n"), std::string::npos)
            << probe.Out;
        EXPECT_NE(probe.Out.find("duration=2.0000"), std::string::npos) << probe.Out;
        const size_t rate = probe.Out.find("bit_rate=");
        ASSERT_NE(rate, std::string::npos) << probe.Out;
        EXPECT_NEAR(std::stod(probe.Out.substr(rate + 9)) / 1000, kbps, kbps * 0.2) << probe.Out;
        std::filesystem::remove(Out + "/tone.m4a");
    }
}

// What --help says of the defaults it names is what a 48000 Hz 24-bit WAV file becomes: a 44100 Hz MP3, and
// with --bits keep a 24-bit WAV at the default 44100 Hz.
TEST_F(Cli, HelpDefaultsAreWhatHappens) {
    // The help's lines joined again: its wrapping may part a phrase.
    std::string help;
    for (const char c : RunCli({"--help"}).Out)
        if (!(c == ' ' && !help.empty() && help.back() == ' '))
            help += c == '\n' ? ' ' : c;
    EXPECT_NE(help.find("(default: 44100 from WAV files, the source's from others)"), std::string::npos)
        << help;
    EXPECT_NE(help.find("keep leaves the source's 8, 16, 24 or 32 bits or 32-bit float (8 bits become 16 "
                        "where the rate changes) (default keep)"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("sampling frequency in Hz, or keep for the source's (default 44100)"),
              std::string::npos);
    const std::string source = Scratch.Path("wide.wav");
    ASSERT_EQ(RunProgram({FindProgram("sox"), "-n", "-r", "48000", "-b", "24", "-c", "2", source, "synth",
                          "1", "sine", "440"}),
              0);
    ASSERT_EQ(RunCli({"-q", "-f", "mp3", "-o", Out, source}).Status, 0);
    TMP3StreamInfo mp3;
    ASSERT_TRUE(mp3.ReadFileInfo(Out + "/wide.mp3"));
    EXPECT_EQ(mp3.SampleRate(), 44100);
    ASSERT_EQ(RunCli({"-q", "--bits", "keep", "-o", Out, source}).Status, 0);
    TWAVfile wav;
    ASSERT_TRUE(wav.ReadFileInfo(Out + "/wide.wav"));
    EXPECT_EQ(wav.SampleRate(), 44100u);
    // Two channels of three bytes a frame.
    EXPECT_EQ(wav.ByteRate(), 44100u * 6u);
}

// A FLAC with damaged bytes is done with a warning line after its own, or fails with --strict and leaves
// no file.
TEST_F(Cli, DamagedFramesWarnOrFailWithStrict) {
    const std::string noise = Scratch.Path("noise.wav");
    const std::string clean = Scratch.Path("clean.flac");
    ASSERT_EQ(RunProgram({FindProgram("sox"), "-R", "-n", "-r", "44100", "-b", "16", "-c", "2", noise,
                          "synth", "2", "whitenoise", "gain", "-6"}),
              0);
    ASSERT_EQ(RunProgram({FindProgram("flac"), "-s", "-f", "-o", clean, noise}), 0);
    std::vector<uint8_t> bytes = ReadFile(clean);
    for (size_t i = 0; i < 400; ++i)
        bytes[bytes.size() / 2 + i] ^= 0xA5;
    const std::string damaged = Scratch.Write("damaged.flac", bytes);

    TRun run = RunCli({"-q", "--strict", "-o", Out, damaged});
    EXPECT_EQ(run.Status, 1);
    std::smatch found;
    ASSERT_TRUE(std::regex_match(run.Out, found, std::regex("failed .*: ([0-9]+ damaged frames? skipped)\n")))
        << run.Out;
    const std::string warning = found[1];
    EXPECT_EQ(run.Out, "failed " + damaged + ": " + warning + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(Out));

    run = RunCli({"-q", "-o", Out, damaged});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "done " + damaged + " -> " + Out + "/damaged.wav\nwarning " + damaged + ": " + warning + "\n");
    run = RunCli({"-q", "--report", "jsonl", "-o", Out, damaged});
    EXPECT_NE(run.Out.find("\"outcome\":\"done\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"warnings\":[\"" + warning + "\"]"), std::string::npos) << run.Out;
}

// An output folder that cannot be made or written to fails every file, each reported.
TEST_F(Cli, UnwritableOutputFolderFailsTheFile) {
    const std::string wav = Wav("a.wav");
    for (const std::string& folder : {std::string("/proc/no/such/folder"), std::string("/proc")}) {
        const TRun run = RunCli({"-q", "-o", folder, wav});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out.rfind("failed " + wav + ": ", 0), 0u) << run.Out;
    }
}

// Installed (PREFIX/bin beside PREFIX/share/quillaphonetix), the program's default folder is the one the
// installed window remembers in the user's configuration folder.
// The same command gives the same files whatever the window remembers: the defaults are the command line's
// own (the current folder), and a settings file is read only when --settings names it.
TEST_F(Cli, DefaultsAreItsOwnUnlessSettingsAreNamed) {
    namespace fs = std::filesystem;
    const std::string wav = Wav("a.wav");
    fs::create_directories(Scratch.Path("prefix/bin"));
    fs::create_directories(Scratch.Path("prefix/share/quillaphonetix"));
    fs::create_directories(Scratch.Path("config/quillaphonetix"));
    fs::create_directories(Scratch.Path("work"));
    const std::string program = Scratch.Path("prefix/bin/quillaphonetix-cli");
    fs::copy_file(QPX_CLI_PROGRAM, program);
    const std::string settings =
        "<inidir>" + Out + "/</inidir>\r\n<opusbitrate>32</opusbitrate>\r\n<format>Opus</format>\r\n";
    Scratch.Write("config/quillaphonetix/para.ini", std::vector<uint8_t>(settings.begin(), settings.end()));
    const std::string other = "<inidir>" + Scratch.Path("work") + "/</inidir>";
    const std::string otherFile =
        Scratch.Write("other.ini", std::vector<uint8_t>(other.begin(), other.end()));
    const char* earlier = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = earlier != nullptr ? earlier : "";
    setenv("XDG_CONFIG_HOME", Scratch.Path("config").c_str(), 1);
    const TRunSetup inWork{{}, false, Scratch.Path("work")};
    const TRun own = RunCli({"-q", "-f", "opus", wav}, {}, program, std::nullopt, inWork);
    const TRun window = RunCli({"-q", "-f", "opus", "--settings", "window", wav}, {}, program);
    // The window's format takes the options of its own format; a folder given wins over the window's.
    const TRun windowFormat = RunCli(
        {"-q", "--settings", "window", "--opus-mode", "cbr", "-o", Scratch.Path("mine"), wav}, {}, program);
    const TRun file = RunCli({"-q", "--settings", otherFile, wav}, {}, program);
    const TRun unreadable = RunCli({"-q", "--settings", Scratch.Path("missing.ini"), wav}, {}, program);
    if (earlier != nullptr)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(own.Status, 0) << own.Err;
    EXPECT_EQ(own.Out, "done " + wav + " -> " + Scratch.Path("work") + "/a.opus\n");
    EXPECT_EQ(window.Out, "done " + wav + " -> " + Out + "/a.opus\n");
    EXPECT_EQ(windowFormat.Out, "done " + wav + " -> " + Scratch.Path("mine") + "/a.opus\n")
        << windowFormat.Err;
    EXPECT_EQ(file.Out, "done " + wav + " -> " + Scratch.Path("work") + "/a.wav\n");
    EXPECT_EQ(unreadable.Status, 2);
    EXPECT_NE(unreadable.Err.find("--settings: Cannot open file"), std::string::npos) << unreadable.Err;
    // The window's Opus bitrate came with its file only: 32 kbit/s makes a far smaller file than 128.
    EXPECT_LT(fs::file_size(Out + "/a.opus") * 2, fs::file_size(Scratch.Path("work") + "/a.opus"));
}

// A name with a line break or a terminal control stays on its report line, escaped; the file itself keeps
// its name.
TEST_F(Cli, ReportLinesEscapeControlCharacters) {
    const std::string wav = Wav("two\nlines\033[2J.wav");
    const std::string missing = Scratch.Path("gone\r.wav");
    const TRun run = RunCli({"-q", "-o", Out, wav, missing});
    EXPECT_EQ(run.Status, 1);
    const std::string escaped = Scratch.Path("two\\nlines\\x1b[2J");
    const std::string gone = Scratch.Path("gone\\r.wav");
    EXPECT_EQ(run.Out, "skipped " + gone + ": Cannot open file \"" + gone +
                           "\". No such file or directory\n" + "done " + escaped + ".wav -> " + Out +
                           "/two\\nlines\\x1b[2J.wav\n");
    EXPECT_TRUE(std::filesystem::exists(Out + "/two\nlines\033[2J.wav"));
}

// On a terminal, standard error carries the progress line, each redraw within the terminal's width, and
// clears it before a file's report; with -q there is none.
TEST_F(Cli, ProgressLineOnATerminalFitsItsWidth) {
    const std::string wav = Wav("a rather long name for a file of twenty seconds.wav", 200);
    constexpr unsigned short columns = 40;
    const std::string shown = RunOnTerminal({"-f", "ogg", "-o", Out, wav}, columns);
    const std::string redraw = "\r\033[K";
    size_t lines = 0;
    for (size_t at = shown.find(redraw); at != std::string::npos; at = shown.find(redraw, at + 1)) {
        const size_t start = at + redraw.size();
        const std::string line = shown.substr(start, shown.find_first_of("\r\n", start) - start);
        // The clear before the report.
        if (line.empty() || line.rfind("done ", 0) == 0)
            continue;
        ++lines;
        EXPECT_EQ(line.rfind("[0/1] ", 0), 0u) << line;
        EXPECT_LT(line.size(), columns) << line;
    }
    EXPECT_GE(lines, 1u) << shown;
    EXPECT_NE(shown.find(redraw + "done " + wav), std::string::npos) << shown;

    const std::string quiet = RunOnTerminal({"-q", "-f", "ogg", "-o", Out, wav}, columns);
    EXPECT_EQ(quiet.find('\033'), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("done " + wav), std::string::npos) << quiet;
}

TEST_F(Cli, ParallelRunsGiveTheSameFilesAsOneAtATime) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        const int32_t rate = i % 3 == 0 ? 22050 : 44100;
        files.push_back(
            Scratch.Write("f" + std::to_string(i) + ".wav", PcmWav(rate * 6 / 10, 1 + i % 2, rate, i + 1)));
    }
    std::map<std::string, std::vector<uint8_t>> first;
    for (const std::string jobs : {"1", "4"}) {
        const std::string folder = Out + "/j" + jobs;
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments{"-q",      "-j", jobs, "-f",  "mp3", "--increment-track",
                                           "--track", "3",  "-o", folder};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const TRun run = RunCli(arguments);
        ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
        for (int i = 0; i < 12; ++i) {
            const std::string name = "f" + std::to_string(i) + ".mp3";
            const std::vector<uint8_t> bytes = ReadFile(folder + "/" + name);
            ASSERT_GT(bytes.size(), 128u);
            // The track follows the row's place in the whole list.
            EXPECT_EQ(bytes[bytes.size() - 2], 3 + i);
            if (jobs == "1")
                first[name] = bytes;
            else
                EXPECT_EQ(bytes, first[name]) << name;
        }
    }
}

// A library folder with nested folders, a text file, a link that loops and names with spaces, converted
// into its tree; then again with each answer to the outputs now there.
TEST_F(Cli, FoldersConvertIntoTheirTreeAndExistingOutputsAreHandledAsAsked) {
    std::filesystem::create_directories(Scratch.Path("music/Artist/Album one"));
    const std::string a = Wav("music/Artist/Album one/a side.wav", 5);
    const std::string b = Wav("music/Artist/b.wav", 5);
    Scratch.Write("music/notes.txt", {'n'});
    std::filesystem::create_directory_symlink("../..", Scratch.Path("music/Artist/Album one/loop"));
    const std::string music = Scratch.Path("music");
    const std::string outA = Out + "/Artist/Album one/a side.wav", outB = Out + "/Artist/b.wav";

    const auto run = [&](const std::string& Existing) {
        return RunCli({"-q", "-j", "1", "--keep-tree", "-o", Out, music, "--existing", Existing});
    };
    TRun first = run("skip");
    ASSERT_EQ(first.Status, 0) << first.Out << first.Err;
    EXPECT_EQ(first.Out, "done " + a + " -> " + outA + "\ndone " + b + " -> " + outB + "\n");
    const std::vector<uint8_t> written = ReadFile(outA);
    ASSERT_FALSE(written.empty());

    const struct {
        std::string Existing, Lines;
    } cases[] = {
        {"skip", "skipped " + a + ": " + outA + " exists\nskipped " + b + ": " + outB + " exists\n"},
        {"rename", "done " + a + " -> " + Out + "/Artist/Album one/a side (2).wav\ndone " + b + " -> " + Out +
                       "/Artist/b (2).wav\n"},
        {"replace", "done " + a + " -> " + outA + "\ndone " + b + " -> " + outB + "\n"},
    };
    for (const auto& c : cases) {
        const TRun again = run(c.Existing);
        EXPECT_EQ(again.Status, 0) << c.Existing << again.Err;
        EXPECT_EQ(again.Out, c.Lines) << c.Existing;
    }
    EXPECT_EQ(ReadFile(outA), written);
    EXPECT_FALSE(std::filesystem::exists(Out + "/Artist/Album one/a side (3).wav"));

    // Without the tree every file goes into the output folder; a folder with nothing to convert is said.
    std::filesystem::create_directory(Scratch.Path("empty"));
    std::filesystem::create_directory(Scratch.Path("flat"));
    const TRun flat = RunCli({"-q", "-j", "1", "-o", Scratch.Path("flat"), music, Scratch.Path("empty")});
    EXPECT_EQ(flat.Status, 1);
    EXPECT_NE(flat.Out.find("skipped " + Scratch.Path("empty") +
                            ": no file of a format the program reads below it"),
              std::string::npos)
        << flat.Out;
    EXPECT_TRUE(std::filesystem::exists(Scratch.Path("flat/a side.wav")));
}

TEST_F(Cli, FilesFromAListFileOrStandardInput) {
    std::filesystem::create_directories(Scratch.Path("in"));
    const std::string one = Wav("in/one two.wav", 5), three = Wav("in/three.wav", 5);
    const std::string list = one + "\n\n" + three + "\r\n";
    const std::string listFile = Scratch.Write("list.txt", std::vector<uint8_t>(list.begin(), list.end()));
    const std::string expected =
        "done " + one + " -> " + Out + "/one two.wav\ndone " + three + " -> " + Out + "/three.wav\n";
    TRun run = RunCli({"-q", "-j", "1", "-o", Out, "--files-from", listFile});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, expected);

    run = RunCli({"-q", "-j", "1", "-o", Out, "-0", "--files-from", "-"}, {}, QPX_CLI_PROGRAM,
                 one + '\0' + three + '\0');
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, expected);

    run = RunCli({"-q", "--files-from", Scratch.Path("missing.txt")});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("--files-from"), std::string::npos) << run.Err;
}

size_t FilesIn(const std::string& Folder) {
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder))
        ++files;
    return files;
}

// A signal stops the run as Abort does and the program exits as the signal asks shells to see it (a loop
// over files stops on Ctrl-C); a second signal ends it at once. Either way the earlier file of that name
// stays as it was and no temporary file is left. Two signals sent at once may arrive as one, and two
// different ones in either order: the pairs are of one signal, whose status is the same either way.
TEST_F(Cli, SignalsStopTheRunWithTheirExitStatusAndLeaveNoTemporaryFile) {
    const std::string wav = Wav("long.wav", 1200);
    const std::string output = Out + "/long.ogg";
    const std::vector<uint8_t> earlier(100, 0x42);
    const std::pair<std::vector<int>, int> table[] = {{{SIGINT}, 130},
                                                      {{SIGTERM}, 143},
                                                      {{SIGHUP}, 129},
                                                      {{SIGINT, SIGINT}, 130},
                                                      {{SIGTERM, SIGTERM}, 143}};
    for (const auto& [signals, status] : table) {
        SCOPED_TRACE(testing::PrintToString(signals));
        Scratch.Write("out/long.ogg", earlier);
        // Sent once the temporary file beside the output holds data.
        const TRun run = RunCli({"-q", "-f", "ogg", "-o", Out, wav},
                                [&] {
                                    std::error_code error;
                                    for (const auto& entry : std::filesystem::directory_iterator(Out, error))
                                        if (entry.path().filename().string().rfind(".long.ogg.", 0) == 0 &&
                                            entry.file_size(error) > 4096)
                                            return true;
                                    return false;
                                },
                                QPX_CLI_PROGRAM, std::nullopt, {signals, false, ""});
        EXPECT_EQ(run.Status, status);
        if (signals.size() == 1) {
            EXPECT_EQ(run.Out, "failed " + wav + ": aborted\n");
        }
        EXPECT_EQ(ReadFile(output), earlier);
        EXPECT_EQ(FilesIn(Out), 1u);
    }
}

// A reader that went away ("| head -n1"): the run stops, says on standard error what it could not report and
// what was not converted, and exits 141; no temporary file stays.
TEST_F(Cli, ClosedStandardOutputEndsTheRunWith141) {
    const std::string first = Wav("first.wav");
    const std::string second = Wav("second.wav", 1200);
    const TRun run = RunCli({"-j", "1", "-f", "ogg", "-o", Out, first, second}, {}, QPX_CLI_PROGRAM,
                            std::nullopt, {{}, true, ""});
    EXPECT_EQ(run.Status, 141) << run.Err;
    EXPECT_NE(run.Err.find("done " + first + " -> " + Out + "/first.ogg\n"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("failed " + second + ": aborted\n"), std::string::npos) << run.Err;
    EXPECT_EQ(FilesIn(Out), 1u);
}

// Temporary files a killed run left beside this run's outputs go; those of other names, of a process that
// still runs, and files merely named alike stay.
TEST_F(Cli, StaleTemporaryFilesOfItsOutputsAreRemoved) {
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(getpid());
    const std::vector<std::string> stale{".a.ogg." + dead + "-0.part", ".a (2).ogg." + dead + "-7.part"};
    const std::vector<std::string> kept{".a.ogg." + alive + "-0.part", ".b.ogg." + dead + "-0.part",
                                        ".a.ogg.x-0.part", "a.ogg." + dead + "-0.part", ".a.ogg.part"};
    for (const std::string& name : stale)
        Scratch.Write("out/" + name, {1, 2, 3});
    for (const std::string& name : kept)
        Scratch.Write("out/" + name, {1, 2, 3});
    const TRun run = RunCli({"-q", "-f", "ogg", "-o", Out, Wav("a.wav")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(Out + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(Out + "/" + name)) << name;
}

// -o is made; the walk of a folder never goes into the output folder, so a second run finds only what it
// converted before as existing; one file named in several spellings converts once.
TEST_F(Cli, OutputFolderIsMadeNeverWalkedAndOneFileConvertsOnce) {
    namespace fs = std::filesystem;
    const std::string nest = Scratch.Path("nest");
    fs::create_directories(nest + "/ff");
    Scratch.Write("nest/ff/one.wav", PcmWav(44100, 2, 44100, 0));
    const std::string output = nest + "/made/out";
    TRun run = RunCli({"-q", "--keep-tree", "--existing", "skip", "-o", output, nest});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "done " + nest + "/ff/one.wav -> " + output + "/ff/one.wav\n");
    run = RunCli({"-q", "--keep-tree", "--existing", "skip", "-o", output, nest});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "skipped " + nest + "/ff/one.wav: " + output + "/ff/one.wav exists\n");
    EXPECT_FALSE(fs::exists(output + "/out"));

    const std::string one = nest + "/ff/one.wav";
    run = RunCli(
        {"-q", "-o", Out, one, nest + "//ff/one.wav", nest + "/ff/./one.wav", nest + "/../nest/ff/one.wav"},
        {}, QPX_CLI_PROGRAM, std::nullopt, {{}, false, nest});
    // The refused ones are reported as they are listed, before any conversion ends.
    EXPECT_EQ(run.Out, "skipped " + nest + "//ff/one.wav: listed twice\n" + "skipped " + nest +
                           "/ff/./one.wav: listed twice\n" + "skipped " + nest +
                           "/../nest/ff/one.wav: listed twice\n" + "done " + one + " -> " + Out +
                           "/one.wav\n");
}

// A path past the system's limit is reported, whether named or found in a walk; an output name too long for
// the file system fails before its conversion.
TEST_F(Cli, TooLongNamesAreReported) {
    // Folders made one inside the other, through descriptors: the whole path is past PATH_MAX.
    const std::string part(250, 'd');
    int folder = open(Scratch.Path("").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    std::string deep = Scratch.Path("deep");
    ASSERT_EQ(mkdirat(folder, "deep", 0755), 0);
    int next = openat(folder, "deep", O_RDONLY | O_DIRECTORY);
    close(folder);
    folder = next;
    for (int i = 0; i < 18; ++i) {
        ASSERT_EQ(mkdirat(folder, part.c_str(), 0755), 0);
        next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(folder);
        folder = next;
        deep += "/" + part;
    }
    const int file = openat(folder, "x.wav", O_WRONLY | O_CREAT, 0644);
    const std::vector<uint8_t> bytes = PcmWav(44100, 2, 44100, 0);
    ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(file);
    close(folder);
    deep += "/x.wav";
    ASSERT_GT(deep.size(), 4096u);

    const std::string longName = Wav(std::string(251, 'n') + ".wav");
    const TRun run = RunCli({"-q", "-f", "opus", "-o", Out, Scratch.Path("deep"), longName});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "skipped " + deep + ": Cannot open file \"" + deep + "\". File name too long\n" +
                           "failed " + longName + ": Cannot create file \"" + Out + "/" +
                           std::string(251, 'n') + ".opus\". File name too long\n");
    EXPECT_EQ(FilesIn(Out), 0u);
    // The files are removed through descriptors too.
    EXPECT_EQ(system(("rm -rf " + Scratch.Path("deep")).c_str()), 0);
}

// The run ends with a summary on standard error (none with -q); --errors-only prints only the files that
// went wrong; --dry-run says where each file would go, after every naming rule, and writes nothing.
TEST_F(Cli, SummaryQuieterModesAndDryRun) {
    const std::string wav = Wav("a.wav");
    const std::string missing = Scratch.Path("missing.wav");
    TRun run = RunCli({"-o", Out, wav, missing});
    EXPECT_EQ(run.Status, 1);
    const std::string summary = "1 converted, 0 failed, 1 skipped in ";
    EXPECT_NE(run.Err.find(summary), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.substr(run.Err.size() - 3), " s\n") << run.Err;
    EXPECT_EQ(RunCli({"-q", "-o", Out, wav}).Err, "");

    run = RunCli({"-q", "--errors-only", "-o", Out, wav, missing});
    EXPECT_EQ(run.Out,
              "skipped " + missing + ": Cannot open file \"" + missing + "\". No such file or directory\n");

    const std::string fresh = Scratch.Path("fresh");
    run = RunCli({"--dry-run", "--existing", "rename", "-o", Out, wav});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "would convert " + wav + " -> " + Out + "/a (2).wav\n");
    EXPECT_EQ(run.Err, "1 to convert, 0 failed, 0 skipped\n");
    run = RunCli({"--dry-run", "-f", "mp3", "-o", fresh, wav});
    EXPECT_EQ(run.Out, "would convert " + wav + " -> " + fresh + "/a.mp3\n");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(FilesIn(Out), 1u);
}

// --report jsonl: one object a file, names that are not UTF-8 kept byte for byte as Python reads them back;
// the text lines escape those bytes.
TEST_F(Cli, JsonLinesAndNamesThatAreNotUtf8) {
    const std::string wav = Wav("a.wav");
    const std::string odd = Wav("b\xff.wav");
    const TRun run = RunCli({"-q", "-j", "1", "--report", "JSONL", "-o", Out, wav, odd});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string script = Scratch.Write("read.py", [] {
        const std::string text =
            "import json, os, sys\n"
            "for line in open(sys.argv[1]):\n"
            "    o = json.loads(line)\n"
            "    print(os.fsencode(o['source']) == os.fsencode(sys.argv[2]) or os.fsencode(o['source']) "
            "== os.fsencode(sys.argv[3]), os.path.basename(o['output']) in ('a.wav', 'b\\udcff.wav'), "
            "o['outcome'], o['reason'], o['warnings'], o['seconds'] >= 0)\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    const std::string lines =
        Scratch.Write("lines.jsonl", std::vector<uint8_t>(run.Out.begin(), run.Out.end()));
    const TRun check = RunCli({script, lines, wav, odd}, {}, "/usr/bin/python3");
    EXPECT_EQ(check.Out, "True True done None [] True\nTrue True done None [] True\n")
        << check.Err << run.Out;

    const TRun text = RunCli({"-q", "--dry-run", "-o", Out, odd});
    EXPECT_EQ(text.Out, "would convert " + Scratch.Path("b\\xff.wav") + " -> " + Out + "/b\\xff.wav\n");
}

} // namespace

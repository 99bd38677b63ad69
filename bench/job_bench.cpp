// Whole jobs, 200 files of 20 s WAV to MP3: the window model converting its list one row after the other,
// against the command line's batch converter with one file at a time and with one per processor. Run with
// `--pin=none --benchmark_filter=Job`: pinned to one processor the files at once cannot spread. And what
// "ReplayGain" "Track" costs on WAV to MP3 and FLAC to Opus.
#include "bench_support.h"

#include "app/form1.h"
#include "cli/batch_converter.h"
#include "cli/cli_options.h"
#include "cli/cli_services.h"
#include "platform/streams.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

constexpr double Seconds = 20;

// A folder of Count WAV files of 20 s of music-like CD audio, made once per count.
const std::vector<std::string>& Library(int64_t Count) {
    static std::map<int64_t, std::vector<std::string>> made;
    std::vector<std::string>& files = made[Count];
    if (!files.empty())
        return files;
    const std::vector<uint8_t> wav = MakePcmWav(MakeMusicPcm(44100, 2, Seconds), 44100, 2, 16);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qpx-job-bench-" + std::to_string(Count));
    std::filesystem::create_directories(folder / "in");
    for (int64_t i = 0; i < Count; ++i) {
        files.push_back((folder / "in" / ("track " + std::to_string(i) + ".wav")).string());
        std::ofstream(files.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    return files;
}

std::string FreshOutputFolder(int64_t Count) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("qpx-job-bench-" + std::to_string(Count)) / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out.string();
}

void BM_JobWindowModel(benchmark::State& State) {
    const std::vector<std::string>& files = Library(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        TCliPlatformServices services;
        TForm1 form(services);
        form.WakeOnCompletion = true;
        form.SetProgressReports(false);
        form.OutputFolderEdit.SetText(FreshOutputFolder(State.range(0)));
        form.Mp3FormatRadio.Click();
        for (const std::string& file : files)
            form.AddFileRow(file);
        State.ResumeTiming();
        form.JvXPButton4.Click();
    }
    State.counters["x realtime"] = benchmark::Counter(static_cast<double>(files.size()) * Seconds *
                                                          static_cast<double>(State.iterations()),
                                                      benchmark::Counter::kIsRate);
}

// Args: the files, then the files converted at once (0: one per processor).
void BM_JobCommandLine(benchmark::State& State) {
    const std::vector<std::string>& files = Library(State.range(0));
    const int32_t jobs = State.range(1) > 0 ? static_cast<int32_t>(State.range(1))
                                            : static_cast<int32_t>(std::thread::hardware_concurrency());
    for (auto _ : State) {
        State.PauseTiming();
        TCliOptions options;
        options.Format = "mp3";
        options.OutputDir = FreshOutputFolder(State.range(0));
        options.Jobs = jobs;
        options.Quiet = true;
        options.Files = files;
        std::ostringstream report, progress;
        State.ResumeTiming();
        TBatchConverter converter(options, report, progress, false);
        benchmark::DoNotOptimize(converter.Run());
    }
    State.counters["jobs"] = jobs;
    State.counters["x realtime"] = benchmark::Counter(static_cast<double>(files.size()) * Seconds *
                                                          static_cast<double>(State.iterations()),
                                                      benchmark::Counter::kIsRate);
}

// The 20-file library as FLAC files, made once by the command line's converter.
const std::vector<std::string>& FlacLibrary() {
    static std::vector<std::string> files;
    if (!files.empty())
        return files;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qpx-job-bench-flac";
    std::filesystem::create_directories(folder);
    TCliOptions options;
    options.Format = "flac";
    options.OutputDir = folder.string();
    options.Quiet = true;
    options.Files = Library(20);
    std::ostringstream report, progress;
    TBatchConverter(options, report, progress, false).Run();
    for (const std::string& wav : Library(20))
        files.push_back((folder / std::filesystem::path(wav).filename().replace_extension(".flac")).string());
    return files;
}

// Args: FLAC to Opus (1) or WAV to MP3 (0), then "Track" (1) or "Off" (0); one file at a time.
void BM_JobReplayGain(benchmark::State& State) {
    const bool opus = State.range(0) != 0;
    const std::vector<std::string>& files = opus ? FlacLibrary() : Library(20);
    for (auto _ : State) {
        State.PauseTiming();
        TCliOptions options;
        options.Format = opus ? "opus" : "mp3";
        options.OutputDir = FreshOutputFolder(20);
        options.Jobs = 1;
        options.Quiet = true;
        options.ReplayGain = State.range(1) != 0 ? "track" : "off";
        options.Files = files;
        std::ostringstream report, progress;
        State.ResumeTiming();
        TBatchConverter converter(options, report, progress, false);
        benchmark::DoNotOptimize(converter.Run());
    }
    State.counters["x realtime"] = benchmark::Counter(static_cast<double>(files.size()) * Seconds *
                                                          static_cast<double>(State.iterations()),
                                                      benchmark::Counter::kIsRate);
}

BENCHMARK(BM_JobWindowModel)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_JobCommandLine)
    ->Args({200, 1})
    ->Args({200, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_JobReplayGain)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

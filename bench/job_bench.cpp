// Whole jobs, 200 files of 20 s WAV to MP3: the window model with one file at a time and with one per
// processor, against the command line's batch converter with the same; then the speed-ups they make. Run
// with `--pin=none --benchmark_filter=Job`: pinned to one processor the files at once cannot spread. And
// what "ReplayGain" "Track" and "Adjust volume" "to track gain" (a second decode) cost on WAV to MP3 and
// FLAC to Opus, "Track" also in alternating rounds that a busy machine disturbs less.
#include "bench_support.h"

#include "app/form1.h"
#include "cli/batch_converter.h"
#include "cli/cli_options.h"
#include "cli/cli_services.h"
#include "platform/streams.h"

#include <algorithm>
#include <chrono>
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

// The wall seconds of each front end's job by the files it converted at once.
std::map<std::pair<std::string, int32_t>, double> Measured;

int32_t FilesAtOnce(int64_t Wanted) {
    return Wanted > 0 ? static_cast<int32_t>(Wanted)
                      : static_cast<int32_t>(std::thread::hardware_concurrency());
}

double WallSeconds(std::chrono::steady_clock::time_point Since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

std::string FreshOutputFolder(int64_t Count) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("qpx-job-bench-" + std::to_string(Count)) / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    return out.string();
}

// Args: the files, then the files converted at once (0: one per processor).
void BM_JobWindowModel(benchmark::State& State) {
    const std::vector<std::string>& files = Library(State.range(0));
    const int32_t atOnce = FilesAtOnce(State.range(1));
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
        form.FilesAtOnceBox.SetItemIndex(atOnce - 1);
        State.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        form.JvXPButton4.Click();
        Measured[{"window", atOnce}] = WallSeconds(started);
    }
    State.counters["jobs"] = atOnce;
    State.counters["x realtime"] = benchmark::Counter(static_cast<double>(files.size()) * Seconds *
                                                          static_cast<double>(State.iterations()),
                                                      benchmark::Counter::kIsRate);
}

// Args: the files, then the files converted at once (0: one per processor).
void BM_JobCommandLine(benchmark::State& State) {
    const std::vector<std::string>& files = Library(State.range(0));
    const int32_t jobs = FilesAtOnce(State.range(1));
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
        const auto started = std::chrono::steady_clock::now();
        TBatchConverter converter(options, report, progress, false);
        benchmark::DoNotOptimize(converter.Run());
        Measured[{"cli", jobs}] = WallSeconds(started);
    }
    State.counters["jobs"] = jobs;
    State.counters["x realtime"] = benchmark::Counter(static_cast<double>(files.size()) * Seconds *
                                                          static_cast<double>(State.iterations()),
                                                      benchmark::Counter::kIsRate);
}

// The ratios of the jobs above: the window's speed-up with every processor (the goal: 0.8 x processors up
// to 8), and the window against the command line with as many files at once (the goal: within 5 %).
void BM_JobSpeedUps(benchmark::State& State) {
    for (auto _ : State) {
    }
    const int32_t all = FilesAtOnce(0);
    const auto measured = [](const char* Front, int32_t AtOnce) {
        const auto found = Measured.find({Front, AtOnce});
        return found == Measured.end() ? 0.0 : found->second;
    };
    const double windowOne = measured("window", 1);
    const double windowAll = measured("window", all);
    const double cliAll = measured("cli", all);
    if (windowOne <= 0 || windowAll <= 0 || cliAll <= 0) {
        State.SkipWithError("run the window and command-line jobs first");
        return;
    }
    State.counters["window speed-up"] = windowOne / windowAll;
    State.counters["goal"] = 0.8 * std::min(all, 8);
    State.counters["window/cli time"] = windowAll / cliAll;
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

// Args: FLAC to Opus (1) or WAV to MP3 (0), then "Off" (0), ReplayGain "Track" (1) or the volume adjusted
// "to track gain" (2); one file at a time.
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
        options.ReplayGain = State.range(1) == 1 ? "track" : "off";
        options.Normalize = State.range(1) == 2 ? "track" : "off";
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

// One job of the 20 files, one at a time, "ReplayGain" "Track" or "Off": its wall and processor seconds.
std::pair<double, double> ReplayGainJob(bool Opus, bool Track) {
    TCliOptions options;
    options.Format = Opus ? "opus" : "mp3";
    options.OutputDir = FreshOutputFolder(20);
    options.Jobs = 1;
    options.Quiet = true;
    options.ReplayGain = Track ? "track" : "off";
    options.Files = Opus ? FlacLibrary() : Library(20);
    std::ostringstream report, progress;
    const TProcessClock clock;
    const auto started = std::chrono::steady_clock::now();
    TBatchConverter converter(options, report, progress, false);
    benchmark::DoNotOptimize(converter.Run());
    return {WallSeconds(started), clock.Seconds()};
}

// What "Track" costs, on a busy machine too: each round runs the job with "Off" and with "Track" back to
// back, the order swapped every round; "cost_pct" and "cpu_cost_pct" are the medians of the rounds' extra
// wall and processor time. Arg: FLAC to Opus (1) or WAV to MP3 (0).
void BM_JobReplayGainCost(benchmark::State& State) {
    const bool opus = State.range(0) != 0;
    std::vector<double> wall;
    std::vector<double> cpu;
    bool trackFirst = false;
    for (auto _ : State) {
        std::pair<double, double> off;
        std::pair<double, double> track;
        if (trackFirst)
            track = ReplayGainJob(opus, true);
        off = ReplayGainJob(opus, false);
        if (!trackFirst)
            track = ReplayGainJob(opus, true);
        wall.push_back(track.first / off.first);
        cpu.push_back(track.second / off.second);
        trackFirst = !trackFirst;
    }
    State.counters["cost_pct"] = (Median(wall) - 1) * 100;
    State.counters["cpu_cost_pct"] = (Median(cpu) - 1) * 100;
}

BENCHMARK(BM_JobWindowModel)
    ->Args({200, 1})
    ->Args({200, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_JobCommandLine)
    ->Args({200, 1})
    ->Args({200, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_JobSpeedUps)->Iterations(1);
BENCHMARK(BM_JobReplayGain)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_JobReplayGainCost)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

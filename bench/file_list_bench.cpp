// Adding a whole folder of files to the main window's list: the files' headers read, the rows filled, the
// icons and column widths brought up to date once. Generated WAV files in nested folders on disk.
#include "bench_support.h"

#include "app/form1.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A desktop that answers at once: no dialogs, no icons, a fixed width per character.
class TBenchServices : public TPlatformServices {
public:
    std::vector<std::string> OpenFileDialog(const std::string&) override { return {}; }
    std::optional<std::string> BrowseForFolder(const std::string&) override { return std::nullopt; }
    void ShowMessage(const std::string&) override {}
    bool OpenAddress(const std::string&) override { return false; }
    std::string DesktopFolder() override { return {}; }
    std::optional<std::string> FileIcon(const std::string&) override { return std::nullopt; }
    int32_t TextWidth(const std::string& Text) override { return static_cast<int32_t>(Text.size()) * 7; }
    TRect ScreenRect() override { return {0, 0, 1920, 1080}; }
    void Minimize() override {}
    TRect WindowRect() override { return {}; }
    void SetWindowRect(const TRect&) override {}
    void MovePointerBy(int32_t, int32_t) override {}
    void CloseMainWindow() override {}
};

// WAV files of one second of 8 kHz mono 8-bit audio, a hundred to an album folder, ten albums to an
// artist folder, under a fresh folder.
class TGeneratedLibrary {
public:
    explicit TGeneratedLibrary(int64_t Files)
        : Root(fs::temp_directory_path() / ("qpx-bench-library-" + std::to_string(::getpid()))) {
        const std::vector<uint8_t> wav = MakePcmWav(std::vector<uint8_t>(8000, 128), 8000, 1, 8);
        for (int64_t i = 0; i < Files; ++i) {
            const fs::path folder =
                Root / ("Artist " + std::to_string(i / 1000)) / ("Album " + std::to_string(i / 100));
            if (i % 100 == 0)
                fs::create_directories(folder);
            std::ofstream(folder / ("track " + std::to_string(i) + ".wav"), std::ios::binary)
                .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        }
    }
    ~TGeneratedLibrary() { fs::remove_all(Root); }

    const fs::path Root;
};

// Args: files.
void BM_AddFolder(benchmark::State& State) {
    const TGeneratedLibrary library(State.range(0));
    TBenchServices services;
    for (auto _ : State) {
        State.PauseTiming();
        auto form = std::make_unique<TForm1>(services);
        State.ResumeTiming();
        form->AddFolder(library.Root.string());
        State.PauseTiming();
        if (form->ListView1.Count() != State.range(0))
            State.SkipWithError("not every file was added");
        form.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_AddFolder)
    ->ArgName("files")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

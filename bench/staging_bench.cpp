// The staging between two stages of a route: 10 minutes of CD audio written in the WAV writer's chunks and
// read back in the reader's, kept in memory (a bound beyond the data) or going on in the temporary file past
// the route's 64 MiB.
#include "bench_support.h"

#include "app/staging_stream.h"

#include <filesystem>

namespace {

constexpr int64_t TenMinutes = int64_t{600} * 44100 * 4;

// Args: 1 when the data goes on in the file.
void BM_Staging(benchmark::State& State) {
    const bool spill = State.range(0) != 0;
    const std::vector<uint8_t> chunk(16384, 0x5A);
    std::vector<uint8_t> back(32768);
    const std::string folder = std::filesystem::temp_directory_path().string();
    const TProcessClock clock;
    for (auto _ : State) {
        TStagingStream stream(folder, spill ? TStagingStream::DefaultMemoryBound : 2 * TenMinutes);
        for (int64_t done = 0; done < TenMinutes; done += static_cast<int64_t>(chunk.size()))
            stream.WriteBuffer(chunk.data(), static_cast<int32_t>(chunk.size()));
        stream.SetPosition(0);
        while (stream.Read(back.data(), static_cast<int32_t>(back.size())) > 0)
            benchmark::DoNotOptimize(back.data());
    }
    SetAudioCounters(State, TenMinutes, 600.0, clock);
}
BENCHMARK(BM_Staging)->ArgName("spill")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

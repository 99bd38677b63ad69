// TLoudnessMeter: a pass-through stage that measures the integrated loudness (ITU-R BS.1770-4 with the
// EBU R128 gating, by libebur128) and the true peak of every sample flowing through it, and the measure of
// several runs taken together (an album).
#pragma once

#include "converters/pass_through_converter.h"
#include "converters/true_peak.h"

#include <ebur128.h>

#include <array>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What one run measured. Read it once the run has ended.
struct TLoudnessMeasure {
    // LUFS; minus infinity when no gating block passed the gates (silence, or under 0.4 s); NaN when the
    // measurement failed.
    double IntegratedLufs = 0;
    // Linear, full scale 1.0; the highest of every channel, the LFE channel included.
    double TruePeak = 0;
    int64_t Frames = 0;
    // The measurement itself, kept so that the runs of an album can be combined.
    std::shared_ptr<ebur128_state> State;
};

// The measuring runs on a thread of its own beside the output's worker, which only converts each chunk to
// floats and hands it over, so that the conversion takes hardly longer where a processor is free.
class TLoudnessMeter : public TPassThroughConverter {
public:
    using TPassThroughConverter::TPassThroughConverter;
    ~TLoudnessMeter() override;

    // The measure of the last run, complete once it has ended; replaced when the next run begins.
    const TLoudnessMeasure& Measure() const noexcept { return FMeasure; }

protected:
    // Loads libebur128 on first use ("libebur128.so.1 library could not be loaded.").
    void PrepareStage(TSampleLayout Layout, int32_t Channels, int32_t SampleRate) override;
    int32_t Convert(int32_t Bytes) override;
    void ReleaseConversion() override;

private:
    static constexpr uint64_t Slots = 4;
    struct TSlot {
        // A chunk as floats, as many as the work buffer can hold samples.
        std::array<float, WorkBytes> Samples;
        int32_t Frames;
    };

    void Measuring();
    // Lets the measuring thread finish the chunks handed over, and waits for it.
    void StopMeasuring();

    TSampleLayout FLayout;
    int32_t FChannels = 1;
    TLoudnessMeasure FMeasure;
    TTruePeak FTruePeak;

    // Chunks are handed over through a ring: the worker fills slot Filled % Slots while fewer than Slots
    // wait, the measuring thread empties slot Measured % Slots. Both counters and Stop are guarded by Lock.
    std::array<TSlot, Slots> FSlots;
    std::mutex FLock;
    std::condition_variable FChanged;
    uint64_t FFilled = 0;
    uint64_t FMeasured = 0;
    bool FStop = false;
    std::exception_ptr FError;
    std::thread FThread;
};

// The gated loudness of several runs' audio taken as one programme (ebur128_loudness_global_multiple), in
// LUFS; minus infinity when none has a gating block, or no measure holds a state.
double CombinedLoudness(const std::vector<TLoudnessMeasure>& Measures);

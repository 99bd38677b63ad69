// TGainConverter: a pass-through stage that changes the volume by a given gain, held back so that the true
// peak stays at or below -1 dBTP, for 16-bit and float samples (loudness normalisation).
#pragma once

#include "converters/pass_through_converter.h"
#include "pipeline/sample_reduction.h"

#include <atomic>

class TGainConverter : public TPassThroughConverter {
public:
    static constexpr double PeakCeilingDb = -1.0;

    using TPassThroughConverter::TPassThroughConverter;

    // The gain asked for, in dB. Ignored while Busy.
    double GainDb() const noexcept { return FGainDb; }
    void SetGainDb(double Value);
    // The true peak of the signal before the gain (linear, full scale 1.0), as a first pass measured it; 0
    // when unknown, which leaves the gain unlimited. Ignored while Busy.
    double SourcePeak() const noexcept { return FSourcePeak; }
    void SetSourcePeak(double Value);

    // The gain the run applies: GainDb, lowered where it would lift SourcePeak above the ceiling.
    double AppliedGainDb() const;

protected:
    // Raises "Cannot change the volume of <bits>-bit audio." for anything but 16-bit integers and floats.
    void PrepareStage(TSampleLayout Layout, int32_t Channels, int32_t SampleRate) override;
    int32_t Convert(int32_t Bytes) override;

private:
    std::atomic<double> FGainDb{0};
    std::atomic<double> FSourcePeak{0};
    // Fixed for the run.
    bool FFloat = false;
    float FFactor = 1;
    TSampleReduction FReduction;
};

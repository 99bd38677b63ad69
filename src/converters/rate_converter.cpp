#include "converters/rate_converter.h"

#include "converters/vector_clones.h"
#include "platform/numbers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace {

// Taps are a multiple of this, so the sums below run in whole groups of independent lanes.
constexpr int32_t TapGroup = 16;
// Rows of an interpolated kernel per input frame, when upsampling; downsampling smooths the kernel by the
// ratio and needs that many times fewer. A kernel is interpolated only when the ratio's exact phases would
// take more rows.
constexpr double InterpolatedPhases = 2048;
// Beyond these a kernel would take more memory than any use of it is worth.
constexpr int32_t MaxTaps = 65536;
constexpr int64_t MaxKernel = int64_t{1} << 23;

// Eight float lanes; where the processor has no such registers the compiler splits them. Only inline
// functions take and return them, so no calling convention is involved.
#pragma GCC diagnostic ignored "-Wpsabi"
using TLanes = float __attribute__((vector_size(32)));

__attribute__((always_inline)) inline TLanes Load(const float* From) {
    TLanes lanes;
    std::memcpy(&lanes, From, sizeof lanes);
    return lanes;
}

__attribute__((always_inline)) inline float Total(TLanes Lanes) {
    return ((Lanes[0] + Lanes[4]) + (Lanes[1] + Lanes[5])) + ((Lanes[2] + Lanes[6]) + (Lanes[3] + Lanes[7]));
}

// The sums of two windows of input, X0 and X1, times one row of the kernel, side by side in four independent
// chains of additions, so that they overlap; the row is loaded once for both.
__attribute__((always_inline)) inline void DotPair(const float* X0, const float* X1, const float* H,
                                                   int32_t Taps, float& Sum0, float& Sum1) {
    TLanes a0 = {};
    TLanes a1 = {};
    TLanes b0 = {};
    TLanes b1 = {};
    for (int32_t m = 0; m < Taps; m += TapGroup) {
        const TLanes h0 = Load(H + m);
        const TLanes h1 = Load(H + m + 8);
        a0 += Load(X0 + m) * h0;
        a1 += Load(X0 + m + 8) * h1;
        b0 += Load(X1 + m) * h0;
        b1 += Load(X1 + m + 8) * h1;
    }
    Sum0 = Total(a0 + a1);
    Sum1 = Total(b0 + b1);
}

// Clipped to the 16-bit range (a wrapped overshoot of a loud signal would be a full-scale click), then the
// nearest integer, halves to even: adding and taking away 1.5 * 2^23 leaves it in the default rounding mode.
void StoreSample(uint8_t* Bytes, int64_t Index, float Value) {
    constexpr float Shift = 12582912.0f;
    const float clipped = std::clamp(Value, -32768.0f, 32767.0f);
    const auto sample = static_cast<int16_t>((clipped + Shift) - Shift);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Bytes + 2 * Index, &sample, sizeof sample);
    } else {
        Bytes[2 * Index] = static_cast<uint8_t>(sample);
        Bytes[2 * Index + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
    }
}

struct TFilterRun {
    const float* History;
    int64_t Stride;
    int64_t HistoryStart;
    const float* Kernel;
    int32_t Taps;
    int32_t Lead;
    int32_t Channels;
    int64_t Up;
    int64_t Down;
    int64_t Phases;
    bool Interpolated;
    // Taps floats for a row interpolated between two of the kernel's.
    float* Row;
};

// Filters output frames while the next lies at or before input frame LastWhole, at most MaxFrames of them;
// returns how many, and leaves Whole and Phase at the next one. The frames are made row by row of the
// kernel: every Up-th output frame has the same phase, so each row is fetched once for all of them, however
// large the kernel.
QPX_AVX2_FMA_CLONES int64_t FilterFrames(const TFilterRun& Run, int64_t& Whole, int64_t& Phase,
                                         int64_t LastWhole, int64_t MaxFrames, uint8_t* Output) {
    const int64_t stepWhole = Run.Down / Run.Up;
    const int64_t stepPhase = Run.Down % Run.Up;
    const auto step = [&](int64_t& W, int64_t& P) {
        W += stepWhole;
        P += stepPhase;
        if (P >= Run.Up) {
            P -= Run.Up;
            ++W;
        }
    };
    const int64_t firstWhole = Whole;
    const int64_t firstPhase = Phase;
    int64_t frames = 0;
    int64_t nextWhole = Whole;
    int64_t nextPhase = Phase;
    for (; frames < MaxFrames && nextWhole <= LastWhole; ++frames)
        step(nextWhole, nextPhase);
    Whole = nextWhole;
    Phase = nextPhase;

    const int32_t taps = Run.Taps;
    const int64_t channels = Run.Channels;
    int64_t w = firstWhole;
    int64_t p = firstPhase;
    for (int64_t j = 0; j < std::min(Run.Up, frames); ++j, step(w, p)) {
        const float* row = Run.Row;
        if (!Run.Interpolated) {
            row = Run.Kernel + p * taps;
        } else {
            // Between two rows, in proportion to the exact position between them.
            const int64_t scaled = p * Run.Phases;
            const float* below = Run.Kernel + (scaled / Run.Up) * taps;
            const float* above = below + taps;
            const auto fraction = static_cast<float>(static_cast<double>(scaled % Run.Up) / Run.Up);
            for (int32_t m = 0; m < taps; ++m)
                Run.Row[m] = below[m] + (above[m] - below[m]) * fraction;
        }
        // The frames j, j + Up, j + 2 Up ... of this call, each channel of each, two at a time.
        const int64_t items = ((frames - 1 - j) / Run.Up + 1) * channels;
        const float* start = Run.History + (w - Run.Lead - Run.HistoryStart);
        int64_t t = 0;
        int64_t c = 0;
        const auto window = [&](int64_t& Sample) {
            Sample = (j + t * Run.Up) * channels + c;
            const float* x = start + t * Run.Down + c * Run.Stride;
            if (++c == channels) {
                c = 0;
                ++t;
            }
            return x;
        };
        for (int64_t q = 0; q < items; q += 2) {
            int64_t first = 0;
            int64_t second = 0;
            const float* x0 = window(first);
            const float* x1 = q + 1 < items ? window(second) : x0;
            float sum0 = 0;
            float sum1 = 0;
            DotPair(x0, x1, row, taps, sum0, sum1);
            StoreSample(Output, first, sum0);
            if (q + 1 < items)
                StoreSample(Output, second, sum1);
        }
    }
    return frames;
}

// Count frames of every second window of X (X, X + 2, X + 4 ...) times the kernel, into Out.
QPX_AVX2_FMA_CLONES void HalveFrames(const float* X, int64_t Count, const float* Kernel, int32_t Taps,
                                     float* Out) {
    for (int64_t k = 0; k < Count; k += 2) {
        const float* second = k + 1 < Count ? X + 2 * k + 2 : X + 2 * k;
        float sum0 = 0;
        float sum1 = 0;
        DotPair(X + 2 * k, second, Kernel, Taps, sum0, sum1);
        Out[k] = sum0;
        if (k + 1 < Count)
            Out[k + 1] = sum1;
    }
}

int64_t FloorHalf(int64_t Value) {
    return Value >= 0 ? Value / 2 : -((1 - Value) / 2);
}

} // namespace

void TRateConverter::THistory::Reset(int64_t AStride, int32_t Channels, int32_t Lead) {
    Stride = AStride;
    Planes.assign(static_cast<size_t>(Stride * Channels), 0.0f);
    Start = -Lead;
    Frames = Lead;
    Fed = 0;
}

void TRateConverter::THistory::CheckRoom(int64_t Count) const {
    if (Frames + Count > Stride)
        throw std::logic_error("rate converter history overflow");
}

void TRateConverter::THistory::DropBefore(int64_t First, int32_t Channels) {
    const int64_t drop = std::min(First - Start, Frames);
    if (drop <= 0)
        return;
    for (int32_t c = 0; c < Channels; ++c) {
        float* plane = Plane(c);
        std::memmove(plane, plane + drop, sizeof(float) * static_cast<size_t>(Frames - drop));
    }
    Start += drop;
    Frames -= drop;
}

void TRateConverter::THistory::AppendZeros(int64_t Count, int32_t Channels) {
    CheckRoom(Count);
    for (int32_t c = 0; c < Channels; ++c)
        std::fill(Plane(c) + Frames, Plane(c) + Frames + Count, 0.0f);
    Frames += Count;
}

void TRateConverter::SetOutSampleRate(int32_t Value) {
    if (Value > 0 && !Busy())
        FOutSampleRate = Value;
}

void TRateConverter::SetKernelWidth(int32_t Value) {
    if (Value > 1 && !Busy())
        FKernelWidth = Value;
}

void TRateConverter::PrepareConversion() {
    TAudioInput& input = RequireInput();
    FInRate = input.SampleRate();
    // A rate of 0 or less has no positions to interpolate at.
    if (FInRate <= 0)
        throw EAudioException("Invalid input sample rate");
    FOutRate = OutSampleRate();
    FChannels = input.Channels();
    const auto rates = [&] { return std::to_string(FInRate) + " Hz to " + std::to_string(FOutRate) + " Hz"; };
    if (std::max<int64_t>(FInRate, FOutRate) > int64_t{MaxRatio} * std::min(FInRate, FOutRate))
        throw EAudioException("Cannot resample " + rates() + ": the rates are more than " +
                              std::to_string(MaxRatio) + " times apart");
    if (FChannels < 1 || FChannels > MaxChannels)
        throw EAudioException("Cannot resample " + std::to_string(FChannels) + " channels: at most " +
                              std::to_string(MaxChannels) + " are supported");
    const int32_t frameBytes = 2 * FChannels;

    float ratio = static_cast<float>(static_cast<double>(FOutRate) / FInRate);
    FChunkSize =
        ratio > 1 ? static_cast<int32_t>(BufferBytes / static_cast<double>(ratio)) & ~3 : BufferBytes;
    FChunkSize = std::max(FChunkSize - FChunkSize % frameBytes, frameBytes);
    const int64_t chunkFrames = FChunkSize / frameBytes;

    // Far downsampling halves the rate first, as often as the kernel then still has at least 2.5 times the
    // output rate to bring down: each halving costs far less than it saves the kernel.
    FHalvings.clear();
    double rate = FInRate;
    int64_t scale = 1;
    while (rate >= 2.5 * FOutRate) {
        AddHalving(rate);
        rate /= 2;
        scale *= 2;
    }
    const int64_t divisor = std::gcd(int64_t{FInRate}, scale * FOutRate);
    FUp = scale * FOutRate / divisor;
    FDown = FInRate / divisor;
    if (!BuildKernel(rate, KernelWidth(), FilterWindow()))
        throw EAudioException("Cannot resample " + rates() + " with a kernel of " +
                              std::to_string(KernelWidth()) + " taps");

    // Each history has room for the frames its next output needs, a chunk's worth, and the zeros that
    // flush the tail.
    for (THalving& stage : FHalvings)
        stage.Input.Reset(2 * int64_t{stage.Taps} + chunkFrames + TapGroup, FChannels, stage.Lead);
    FHistory.Reset(2 * int64_t{FTaps} + chunkFrames + TapGroup, FChannels, FLead);
    FInputFrames = 0;
    FEmitted = 0;
    FNextWhole = 0;
    FNextPhase = 0;
    FFlushing = false;

    const auto inputSize = input.Size();
    const double size = static_cast<double>(inputSize) * ratio;
    // A size beyond what the count can hold cannot be told.
    FSize = inputSize == -1 || size >= 0x1p62 ? -1 : RoundHalfEven(size);
}

// Its pass band must reach the output's, 0.45 times the output rate; what it lets alias must fold down no
// lower than half the output rate, where the kernel's stop band begins.
void TRateConverter::AddHalving(double Rate) {
    const double pass = 0.45 * FOutRate / Rate;
    const double stop = 0.5 - 0.5 * FOutRate / Rate;
    const double span = std::ceil(TransitionWidth(fwKaiser) / (stop - pass));
    THalving stage;
    stage.Lead = static_cast<int32_t>(std::ceil(span / 2)) - 1;
    const auto taps = static_cast<int32_t>(std::floor(stage.Lead + span / 2)) + 1;
    stage.Taps = (taps + TapGroup - 1) / TapGroup * TapGroup;
    stage.Kernel.assign(static_cast<size_t>(stage.Taps), 0.0f);
    MakePolyphaseKernel(stage.Kernel, stage.Taps, 1, stage.Lead, (pass + stop) / 2, span, fwKaiser);
    FHalvings.push_back(std::move(stage));
}

// The cut-off sits half the window's transition band below the lower rate's Nyquist frequency, so the stop
// band starts there: nothing above it aliases or images. Kernels too short for that keep at least a quarter
// of the lower rate. The window spans Width frames of the lower rate.
bool TRateConverter::BuildKernel(double Rate, int32_t Width, TFilterWindowType Window) {
    if (FInRate == FOutRate) {
        // Every output frame lies on an input frame: the kernel is a unit impulse.
        FTaps = TapGroup;
        FLead = 0;
        FPhases = 1;
        FInterpolated = false;
        FKernel.assign(TapGroup, 0.0f);
        FKernel[0] = 1.0f;
        return true;
    }
    const double lower = std::min<double>(Rate, FOutRate);
    const double span = Width * (Rate / lower);
    const double cutOff = std::max(0.5 - TransitionWidth(Window) / (2.0 * Width), 0.25) * (lower / Rate);
    FLead = static_cast<int32_t>(std::ceil(span / 2)) - 1;
    const auto taps = static_cast<int64_t>(std::floor(FLead + span / 2)) + 1;
    FTaps = static_cast<int32_t>(std::min<int64_t>((taps + TapGroup - 1) / TapGroup * TapGroup, MaxTaps + 1));
    const double interpolated = std::ceil(InterpolatedPhases * lower / Rate);
    FInterpolated = static_cast<double>(FUp) > interpolated;
    FPhases = FInterpolated ? static_cast<int64_t>(interpolated) : FUp;
    const int64_t rows = FPhases + (FInterpolated ? 1 : 0);
    if (FTaps > MaxTaps || rows * FTaps > MaxKernel)
        return false;
    FKernel.assign(static_cast<size_t>(rows * FTaps), 0.0f);
    FRow.assign(FInterpolated ? static_cast<size_t>(FTaps) : 0, 0.0f);
    MakePolyphaseKernel(FKernel, FTaps, static_cast<int32_t>(FPhases), FLead, cutOff, span, Window);
    return true;
}

void TRateConverter::ReleaseConversion() {
    FKernel = {};
    FRow = {};
    FHalvings = {};
    FHistory = {};
}

void TRateConverter::RunHalving(THalving& Stage, THistory& Into, bool Flushing) {
    THistory& input = Stage.Input;
    // Flushing: every output frame that lies inside the input, over zeros after its end.
    if (Flushing)
        input.AppendZeros(Stage.Taps - 1 - Stage.Lead, FChannels);
    const int64_t last = Flushing ? (input.Fed + 1) / 2 - 1 : FloorHalf(input.Fed - Stage.Taps + Stage.Lead);
    const int64_t count = std::max<int64_t>(last - Stage.Next + 1, 0);
    Into.CheckRoom(count);
    for (int32_t c = 0; c < FChannels; ++c)
        HalveFrames(input.Plane(c) + (2 * Stage.Next - Stage.Lead - input.Start), count, Stage.Kernel.data(),
                    Stage.Taps, Into.Plane(c) + Into.Frames);
    Into.Frames += count;
    Into.Fed += count;
    Stage.Next += count;
    input.DropBefore(2 * Stage.Next - Stage.Lead, FChannels);
}

int32_t TRateConverter::Convert(int32_t Bytes) {
    FConverted = true;
    FHistory.DropBefore(FNextWhole - FLead, FChannels);
    // A trailing part of a frame (only at the end of a malformed source) is left out.
    const int32_t frames = Bytes / (2 * FChannels);
    THistory& first = FirstInput();
    first.CheckRoom(frames);
    const uint8_t* bytes = FChunk.data();
    for (int32_t c = 0; c < FChannels; ++c) {
        float* plane = first.Plane(c) + first.Frames;
        for (int32_t f = 0; f < frames; ++f) {
            const int32_t i = 2 * (f * FChannels + c);
            plane[f] = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
        }
    }
    first.Frames += frames;
    first.Fed += frames;
    FInputFrames += frames;
    for (size_t s = 0; s < FHalvings.size(); ++s)
        RunHalving(FHalvings[s], s + 1 < FHalvings.size() ? FHalvings[s + 1].Input : FHistory, false);
    // An output frame needs the kernel's input frames up to FTaps - 1 - FLead after its own.
    return Emit(FHistory.Fed - FTaps + FLead, std::numeric_limits<int64_t>::max());
}

int32_t TRateConverter::Emit(int64_t LastWhole, int64_t MaxFrames) {
    const TFilterRun run{FHistory.Planes.data(),
                         FHistory.Stride,
                         FHistory.Start,
                         FKernel.data(),
                         FTaps,
                         FLead,
                         FChannels,
                         FUp,
                         FDown,
                         FPhases,
                         FInterpolated,
                         FRow.data()};
    const int64_t room = std::min(static_cast<int64_t>(FOutput.size()) / 2 / FChannels, MaxFrames);
    const int64_t frames = FilterFrames(run, FNextWhole, FNextPhase, LastWhole, room, FOutput.data());
    FEmitted += frames;
    return static_cast<int32_t>(frames * 2 * FChannels);
}

bool TRateConverter::FlushTail() {
    if (!FFlushing) {
        FFlushing = true;
        for (size_t s = 0; s < FHalvings.size(); ++s)
            RunHalving(FHalvings[s], s + 1 < FHalvings.size() ? FHalvings[s + 1].Input : FHistory, true);
        FHistory.DropBefore(FNextWhole - FLead, FChannels);
        // Zeros after the input's end, as many as the last output frames reach past it.
        FHistory.AppendZeros(FTaps - 1 - FLead, FChannels);
    }
    // The output frames that lie inside the input: as many as its length at the output rate.
    const auto total =
        static_cast<int64_t>((static_cast<__int128>(FInputFrames) * FOutRate + FInRate - 1) / FInRate);
    const int32_t bytes = Emit(FHistory.Fed - 1, total - FEmitted);
    if (bytes == 0)
        return false;
    BufferStart = 1;
    BufferEnd = bytes;
    EndOfInput = true;
    return true;
}

int32_t TRateConverter::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    for (;;) {
        FConverted = false;
        const int32_t count = TAudioConverter::ReadData(Buffer, BufferSize);
        if (count != 0)
            return count;
        // A chunk that only filled the filters' look-ahead made nothing yet: read on.
        if (FConverted && !EndOfInput && !FFlushing)
            continue;
        if (!FlushTail())
            return 0;
    }
}

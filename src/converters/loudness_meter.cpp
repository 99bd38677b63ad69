/*
 * Feeds each chunk, turned into floats, to libebur128 and a true-peak meter on a second thread
 * while the bytes themselves pass through unchanged. Preparing a run sets up the library state and
 * starts the thread; each conversion fills a slot of a small ring, and the thread empties the
 * slots in order. Releasing the run joins the thread before it reads the results. An error on the
 * thread is kept, then rethrown by a later conversion or turned into a NaN loudness at release.
 */
#include "converters/loudness_meter.h"

#include "codecs/bindings/ebur128_library.h"
#include "pipeline/channel_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The BS.1770-4 position of a speaker: the surrounds (at 60 to 120 degrees) weigh +1.5 dB, the LFE channel
// is left out, everything else counts once. A 5.1 layout's back pair is its surround pair; with side
// channels present the backs sit behind them.
int EbuChannel(uint32_t Speaker, bool HasSides) {
    switch (Speaker) {
    case spFrontLeft:
        return EBUR128_LEFT;
    case spFrontRight:
        return EBUR128_RIGHT;
    case spLowFrequency:
        return EBUR128_UNUSED;
    case spBackLeft:
        return HasSides ? EBUR128_Mp135 : EBUR128_LEFT_SURROUND;
    case spBackRight:
        return HasSides ? EBUR128_Mm135 : EBUR128_RIGHT_SURROUND;
    case spFrontLeftOfCenter:
        return EBUR128_Mp030;
    case spFrontRightOfCenter:
        return EBUR128_Mm030;
    case spBackCenter:
        return EBUR128_Mp180;
    case spSideLeft:
        return EBUR128_Mp090;
    case spSideRight:
        return EBUR128_Mm090;
    default:
        // The centre, the heights, and a channel with no stated position.
        return EBUR128_CENTER;
    }
}

// Adapts the library's call, which takes the address of the pointer, to the form a shared_ptr
// deleter needs.
void DestroyState(ebur128_state* State) {
    Ebur128::ebur128_destroy(&State);
}

template <int32_t Bytes, bool Float> float SampleAt(const uint8_t* At) {
    // 8-bit samples are unsigned with silence at 128, so 0 becomes -1.0 and 255 becomes 0.992.
    if constexpr (Bytes == 1)
        return static_cast<float>(At[0] - 128) * (1.0f / 128);
    if constexpr (Bytes == 2)
        return static_cast<float>(static_cast<int16_t>(At[0] | At[1] << 8)) * (1.0f / 32768);
    // 24-bit samples go to the top of 32 bits, where the sign lands in place.
    uint32_t bits = static_cast<uint32_t>(At[0]) << 8 | static_cast<uint32_t>(At[1]) << 16 |
                    static_cast<uint32_t>(At[2]) << 24;
    // With a fourth byte the first three move back down to bits 0 to 23, which gives the plain
    // little-endian 32-bit value.
    if constexpr (Bytes == 4)
        bits = bits >> 8 | static_cast<uint32_t>(At[3]) << 24;
    if constexpr (Float) {
        const auto value = std::bit_cast<float>(bits);
        // A damaged float source must not turn the whole measure into NaN.
        return std::isfinite(value) ? value : 0.0f;
    }
    return static_cast<float>(static_cast<int32_t>(bits)) * (1.0f / 2147483648.0f);
}

// Count samples to floats with full scale at +-1.0, one loop per layout.
template <int32_t Bytes, bool Float = false>
void ToFloats(const uint8_t* Source, int32_t Count, float* Target) {
    for (int32_t i = 0; i < Count; ++i, Source += Bytes)
        Target[i] = SampleAt<Bytes, Float>(Source);
}

void ToFloats(TSampleLayout Layout, const uint8_t* Source, int32_t Count, float* Target) {
    switch (Layout.Bytes) {
    case 1:
        return ToFloats<1>(Source, Count, Target);
    case 2:
        return ToFloats<2>(Source, Count, Target);
    case 3:
        return ToFloats<3>(Source, Count, Target);
    default:
        return Layout.Float ? ToFloats<4, true>(Source, Count, Target) : ToFloats<4>(Source, Count, Target);
    }
}

} // namespace

// The thread uses the members, and destroying a std::thread that is still joinable ends the
// program, so it is joined first.
TLoudnessMeter::~TLoudnessMeter() {
    StopMeasuring();
}

void TLoudnessMeter::PrepareStage(TSampleLayout Layout, int32_t Channels, int32_t SampleRate) {
    CheckEbur128Library();
    // A thread left from an earlier run must be gone before the state it measures into is
    // replaced.
    StopMeasuring();
    FMeasure = {};
    ebur128_state* state =
        SampleRate < 1 ? nullptr
                       : Ebur128::ebur128_init(static_cast<unsigned>(Channels),
                                               static_cast<unsigned long>(SampleRate), EBUR128_MODE_I);
    if (state == nullptr)
        throw EAudioException("Cannot measure the loudness of audio at " + std::to_string(SampleRate) +
                              " Hz.");
    FMeasure.State.reset(state, DestroyState);
    const uint32_t mask = RequireInput().ChannelMask();
    bool hasSides = false;
    // All channels are searched before the first is assigned, since the position of a back channel
    // depends on whether sides exist anywhere in the frame.
    for (int32_t i = 0; i < Channels; ++i)
        hasSides = hasSides || (SpeakerOfChannel(mask, Channels, i) & (spSideLeft | spSideRight)) != 0;
    for (int32_t i = 0; i < Channels; ++i)
        Ebur128::ebur128_set_channel(state, static_cast<unsigned>(i),
                                     EbuChannel(SpeakerOfChannel(mask, Channels, i), hasSides));
    FLayout = Layout;
    FChannels = Channels;
    FTruePeak.Reset(Channels, SampleRate);
    FFilled = 0;
    FMeasured = 0;
    FStop = false;
    FError = nullptr;
    // Started last: the thread reads the state, the counters and the peak meter, so all of them
    // must be set by now.
    FThread = std::thread(&TLoudnessMeter::Measuring, this);
}

void TLoudnessMeter::Measuring() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return FMeasured < FFilled || FStop; });
        // A stop request alone does not end the loop; chunks already handed over are measured
        // first.
        if (FMeasured == FFilled)
            return;
        const TSlot& slot = FSlots[FMeasured % Slots];
        // The lock is released while measuring so that the converting thread can fill other slots.
        // This slot stays untouched because FMeasured has not moved past it yet.
        lock.unlock();
        try {
            // After a failure the remaining slots are still counted as measured but no longer
            // analysed; otherwise a conversion waiting for a free slot would wait for ever.
            if (FError == nullptr) {
                if (Ebur128::ebur128_add_frames_float(FMeasure.State.get(), slot.Samples.data(),
                                                      static_cast<size_t>(slot.Frames)) != EBUR128_SUCCESS)
                    throw EAudioException("Out of memory while measuring the loudness.");
                FTruePeak.Add(slot.Samples.data(), slot.Frames);
                FMeasure.Frames += slot.Frames;
            }
        } catch (...) {
            const std::lock_guard guard(FLock);
            FError = std::current_exception();
        }
        lock.lock();
        ++FMeasured;
        FChanged.notify_all();
    }
}

void TLoudnessMeter::StopMeasuring() {
    if (!FThread.joinable())
        return;
    {
        // Set under the lock so that the change cannot fall between the thread's test of its
        // condition and its sleep, where the notification would be lost.
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

int32_t TLoudnessMeter::Convert(int32_t Bytes) {
    TSlot* slot = nullptr;
    {
        std::unique_lock lock(FLock);
        // Blocks while the ring is full. With 6 filled and 3 measured, three chunks wait and the
        // next goes into slot 6 % 4 = 2; at 7 filled it would wait.
        FChanged.wait(lock, [this] { return FFilled - FMeasured < Slots; });
        if (FError != nullptr)
            std::rethrow_exception(FError);
        slot = &FSlots[FFilled % Slots];
    }
    // The slot is the worker's until it is counted as filled.
    const int32_t samples = Bytes / FLayout.Bytes;
    ToFloats(FLayout, FWork.data(), samples, slot->Samples.data());
    slot->Frames = samples / FChannels;
    {
        const std::lock_guard lock(FLock);
        // Counting the slot under the lock publishes its samples and frame count to the measuring
        // thread, so both must be written before this.
        ++FFilled;
    }
    FChanged.notify_all();
    return Bytes;
}

void TLoudnessMeter::ReleaseConversion() {
    // Once the thread is joined, its error, frame count and peak can be read without the lock.
    StopMeasuring();
    ebur128_state* state = FMeasure.State.get();
    if (state == nullptr)
        return;
    if (FError != nullptr) {
        // Dropping the state keeps a partly measured run out of CombinedLoudness, which skips
        // measures without one.
        FMeasure.State.reset();
        FMeasure.IntegratedLufs = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    if (Ebur128::ebur128_loudness_global(state, &FMeasure.IntegratedLufs) != EBUR128_SUCCESS)
        FMeasure.IntegratedLufs = -std::numeric_limits<double>::infinity();
    FMeasure.TruePeak = FTruePeak.Finish();
}

double CombinedLoudness(const std::vector<TLoudnessMeasure>& Measures) {
    std::vector<ebur128_state*> states;
    for (const TLoudnessMeasure& measure : Measures)
        if (measure.State != nullptr)
            states.push_back(measure.State.get());
    double lufs = -std::numeric_limits<double>::infinity();
    if (states.empty() ||
        Ebur128::ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

// TRateConverter: changes the sample rate of 16-bit PCM, any channel count, by band-limited interpolation
// (a polyphase windowed-sinc filter evaluated at each output sample's exact position in the input).
#pragma once

#include "converters/audio_procs.h"
#include "pipeline/audio_converter.h"

#include <array>
#include <atomic>
#include <vector>

class TRateConverter : public TAudioConverter {
public:
    explicit TRateConverter(TComponent* AOwner) : TAudioConverter(AOwner) {}

    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override { return RequireInput().Channels(); }
    int32_t SampleRate() override { return OutSampleRate(); }
    // The read cycle, followed by the filter's tail once the input has ended.
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;

    int32_t OutSampleRate() const noexcept { return FOutSampleRate; }
    // Stored only when above 0 and not Busy.
    void SetOutSampleRate(int32_t Value);
    // The filter's length in samples of the lower of the two rates.
    int32_t KernelWidth() const noexcept { return FKernelWidth; }
    // Stored only when above 1 and not Busy.
    void SetKernelWidth(int32_t Value);
    TFilterWindowType FilterWindow() const noexcept { return FFilterWindow; }
    void SetFilterWindow(TFilterWindowType Value) { FFilterWindow = Value; }

    // The rates may be at most this many times apart, and the input at most MaxChannels wide.
    static constexpr int32_t MaxRatio = 256;
    static constexpr int32_t MaxChannels = 64;

protected:
    void PrepareConversion() override;
    uint8_t* ChunkBuffer() override { return FChunk.data(); }
    int32_t ChunkSize() override { return FChunkSize; }
    int32_t Convert(int32_t Bytes) override;
    const uint8_t* OutputBuffer() override { return FOutput.data(); }
    void ReleaseConversion() override;

private:
    static constexpr int32_t BufferBytes = 32768;
    // The ratio, held in 32 bits when the chunk is sized, can give a chunk one output frame beyond the
    // nominal 32768 bytes.
    static constexpr int32_t OutputMargin = 2 * MaxChannels;

    // The input frames a filter still needs, one plane of Stride floats per channel; plane index 0 is frame
    // Start of the filter's input, and frames before that input's start are zeros.
    struct THistory {
        std::vector<float> Planes;
        int64_t Stride = 0;
        int64_t Start = 0;
        int64_t Frames = 0; // held, zeros after the end included
        int64_t Fed = 0;    // frames of the filter's input so far
        void Reset(int64_t AStride, int32_t Channels, int32_t Lead);
        float* Plane(int32_t Channel) { return Planes.data() + Channel * Stride; }
        // Raises when Count more frames would not fit: a fault of the sizing, never of the input.
        void CheckRoom(int64_t Count) const;
        void DropBefore(int64_t First, int32_t Channels);
        void AppendZeros(int64_t Count, int32_t Channels);
    };
    // Ahead of the kernel when downsampling far: a low-pass that keeps every second frame, output frame k
    // lying on input frame 2 k. It protects only what the kernel keeps, so it is short.
    struct THalving {
        THistory Input;
        std::vector<float> Kernel;
        int32_t Taps = 0;
        int32_t Lead = 0;
        int64_t Next = 0;
    };

    // False when the kernel would be too large. Rate is the kernel's input rate.
    bool BuildKernel(double Rate, int32_t Width, TFilterWindowType Window);
    void AddHalving(double Rate);
    // The frames the stage can make into Into; Flushing: the last ones, after the end of its input.
    void RunHalving(THalving& Stage, THistory& Into, bool Flushing);
    // Where the input frames go.
    THistory& FirstInput() { return FHalvings.empty() ? FHistory : FHalvings.front().Input; }
    // Filters output frames, at most MaxFrames and what the output buffer holds, while the next one lies at
    // or before frame LastWhole of the kernel's input; returns the bytes made.
    int32_t Emit(int64_t LastWhole, int64_t MaxFrames);
    // After the end of the input: the next piece of the filter's tail into the output buffer; false when
    // nothing is left.
    bool FlushTail();

    std::atomic<int32_t> FOutSampleRate{22050};
    std::atomic<int32_t> FKernelWidth{30};
    std::atomic<TFilterWindowType> FFilterWindow{fwBlackman};

    // Fixed for the run by PrepareConversion. An output frame lies Down / Up frames of the kernel's input
    // after the one before it.
    int32_t FInRate = 0;
    int32_t FOutRate = 0;
    int32_t FChannels = 0;
    int32_t FChunkSize = 0;
    int64_t FUp = 1;
    int64_t FDown = 1;
    // The kernel: rows of FTaps coefficients, FPhases rows per input frame (one more when the kernel is
    // interpolated between rows); output frame n at input position i + p / FUp takes the input frames from
    // i - FLead on.
    std::vector<float> FKernel;
    int32_t FTaps = 0;
    int32_t FLead = 0;
    int64_t FPhases = 1;
    bool FInterpolated = false;
    // An interpolated kernel's row for the output frame at hand.
    std::vector<float> FRow;
    std::vector<THalving> FHalvings;

    // The kernel's input.
    THistory FHistory;
    int64_t FInputFrames = 0;
    int64_t FEmitted = 0;
    // The next output frame's position in the kernel's input: frame FNextWhole plus FNextPhase / FUp.
    int64_t FNextWhole = 0;
    int64_t FNextPhase = 0;
    bool FFlushing = false;
    bool FConverted = false;

    alignas(32) std::array<uint8_t, BufferBytes> FChunk{};
    alignas(32) std::array<uint8_t, BufferBytes + OutputMargin> FOutput{};
};

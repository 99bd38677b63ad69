// TRateConverter: changes the sample rate of 16-bit PCM (mono or stereo) with a windowed-sinc low-pass
// filter.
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

    int32_t OutSampleRate() const noexcept { return FOutSampleRate; }
    // Stored only when above 0 and not Busy.
    void SetOutSampleRate(int32_t Value);
    int32_t KernelWidth() const noexcept { return FKernelWidth; }
    // Stored only when above 1 and not Busy.
    void SetKernelWidth(int32_t Value);
    TFilterWindowType FilterWindow() const noexcept { return FFilterWindow; }
    void SetFilterWindow(TFilterWindowType Value) { FFilterWindow = Value; }

protected:
    void PrepareConversion() override;
    uint8_t* ChunkBuffer() override { return FChunk.data(); }
    int32_t ChunkSize() override { return FChunkSize; }
    int32_t Convert(int32_t Bytes) override;
    const uint8_t* OutputBuffer() override { return FOutput.data(); }

private:
    static constexpr int32_t BufferBytes = 32768;
    // The phase can give a chunk one output frame beyond the nominal 32768 bytes.
    static constexpr int32_t OutputMargin = 4;

    template <int Ch> int32_t Downsample(int32_t Frames);
    template <int Ch> int32_t Upsample(int32_t Frames);

    std::atomic<int32_t> FOutSampleRate{22050};
    std::atomic<int32_t> FKernelWidth{30};
    std::atomic<TFilterWindowType> FFilterWindow{fwBlackman};

    // Fixed for the run by PrepareConversion.
    int32_t FInRate = 0;
    int32_t FOutRate = 0;
    int32_t FWidth = 0;
    int32_t FChunkSize = 0;
    bool FStereo = false;
    bool FUpsampling = false;

    // Carried from chunk to chunk; int64 so that Fin + Fout never overflows.
    int64_t FPhase = -1;
    std::array<double, 2> FPrevious{};

    // The taps with KernelPadding zeros on either side.
    static constexpr size_t KernelPadding = 3;
    std::vector<double> FKernel;
    // Downsampling: the carried KernelWidth - 1 input frames followed by the chunk's frames, as doubles.
    // Upsampling: the accumulator, one plane of FPlane entries per channel, whose first KernelWidth - 1
    // entries hold the carried partial sums.
    std::vector<double> FWork;
    size_t FPlane = 0;
    // Downsampling: the chunk's frame indices that yield an output frame (room for a last group of four).
    std::vector<int32_t> FKept;
    alignas(16) std::array<uint8_t, BufferBytes> FChunk{};
    alignas(16) std::array<uint8_t, BufferBytes + OutputMargin> FOutput{};
};

#include "codecs/rate_change.h"

#include "converters/rate_converter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The gathered stretch as the rate converter's input.
class TStretchSource : public TAudioInput {
public:
    TStretchSource(const std::vector<uint8_t>& Bytes, int32_t Channels, int32_t Rate)
        : TAudioInput(nullptr), FBytes(Bytes), FChannels(Channels), FRate(Rate) {}

    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override { return FChannels; }
    int32_t SampleRate() override { return FRate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override {
        const auto count = static_cast<int32_t>(
            std::min<int64_t>(BufferSize, static_cast<int64_t>(FBytes.size()) - FPosition.load()));
        std::memcpy(Buffer, FBytes.data() + FPosition.load(), static_cast<size_t>(count));
        FPosition += count;
        return count;
    }
    void BeginReading() override {
        FPosition = 0;
        FSize = static_cast<int64_t>(FBytes.size());
        FBusy = true;
    }
    void EndReading() override { FBusy = false; }

private:
    const std::vector<uint8_t>& FBytes;
    const int32_t FChannels;
    const int32_t FRate;
};

} // namespace

int64_t TRateChange::Add(const uint8_t* Pcm, int32_t Count, int32_t Rate, TStream& Output) {
    const int64_t written = Rate != FStretchRate ? Flush(Output) : 0;
    FStretchRate = Rate;
    FStretch.insert(FStretch.end(), Pcm, Pcm + Count);
    return written;
}

int64_t TRateChange::Flush(TStream& Output) {
    if (!Gathering())
        return 0;
    TStretchSource source(FStretch, FChannels, FStretchRate);
    TRateConverter converter(nullptr);
    converter.SetOutSampleRate(FFirstRate);
    converter.SetInput(&source);
    converter.BeginReading();
    std::array<uint8_t, 32768> block;
    int64_t written = 0;
    try {
        for (int32_t n; (n = converter.ReadData(block.data(), block.size())) > 0; written += n)
            Output.WriteBuffer(block.data(), n);
    } catch (...) {
        converter.ResetInput();
        converter.SetInput(nullptr);
        throw;
    }
    converter.EndReading();
    converter.SetInput(nullptr);
    FStretch.clear();
    FStretch.shrink_to_fit();
    return written;
}

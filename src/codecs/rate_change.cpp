#include "codecs/rate_change.h"

#include "converters/rate_converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The converter reads whole chunks of at most 32768 bytes and may read several before its filter makes a
// first frame; it is run only while the source holds this much more, so that it never meets a false end.
constexpr int64_t LookAhead = int64_t{256} * 1024;

} // namespace

// The stretch as the rate converter's input: what has arrived and not yet been read.
class TRateChange::TStretchSource : public TAudioInput {
public:
    TStretchSource(int32_t Channels, int32_t Rate) : TAudioInput(nullptr), FChannels(Channels), FRate(Rate) {}

    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override { return FChannels; }
    int32_t SampleRate() override { return FRate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override {
        const auto count = static_cast<int32_t>(std::min<int64_t>(BufferSize, Held()));
        // Running dry before the end would end the stretch early: a fault of the look-ahead, never of the
        // data.
        if (count < BufferSize && !Ending)
            throw EAudioException("The rate change ran out of look-ahead");
        std::memcpy(Buffer, FBytes.data() + FRead, static_cast<size_t>(count));
        FRead += count;
        FPosition += count;
        return count;
    }
    void BeginReading() override {
        FPosition = 0;
        FSize = -1;
        FBusy = true;
    }
    void EndReading() override { FBusy = false; }

    int64_t Held() const { return static_cast<int64_t>(FBytes.size()) - FRead; }
    int32_t Rate() const { return FRate; }
    void Append(const uint8_t* Pcm, int32_t Count) {
        // What was read goes, so the bytes held stay within the look-ahead and one piece.
        if (FRead > 0) {
            FBytes.erase(FBytes.begin(), FBytes.begin() + static_cast<ptrdiff_t>(FRead));
            FRead = 0;
        }
        FBytes.insert(FBytes.end(), Pcm, Pcm + Count);
    }

    bool Ending = false;

private:
    const int32_t FChannels;
    const int32_t FRate;
    std::vector<uint8_t> FBytes;
    int64_t FRead = 0;
};

TRateChange::TRateChange(int32_t FirstRate, int32_t Channels) : FFirstRate(FirstRate), FChannels(Channels) {}

TRateChange::~TRateChange() {
    if (FConverter) {
        FConverter->ResetInput();
        FConverter->SetInput(nullptr);
    }
}

bool TRateChange::Gathering() const {
    return FConverter != nullptr;
}

int64_t TRateChange::Add(const uint8_t* Pcm, int32_t Count, int32_t Rate, TStream& Output) {
    int64_t written = 0;
    if (FConverter && Rate != FStretchRate)
        written += Flush(Output);
    if (!FConverter) {
        FStretchRate = Rate;
        FSource = std::make_unique<TStretchSource>(FChannels, Rate);
        FConverter = std::make_unique<TRateConverter>(nullptr);
        FConverter->SetOutSampleRate(FFirstRate);
        FConverter->SetInput(FSource.get());
        FConverter->BeginReading();
    }
    FSource->Append(Pcm, Count);
    return written + Pump(Output, false);
}

int64_t TRateChange::Flush(TStream& Output) {
    if (!FConverter)
        return 0;
    FSource->Ending = true;
    const int64_t written = Pump(Output, true);
    FConverter->EndReading();
    FConverter->SetInput(nullptr);
    FConverter.reset();
    FSource.reset();
    return written;
}

int64_t TRateChange::Pump(TStream& Output, bool Ending) {
    std::array<uint8_t, 32768> block;
    int64_t written = 0;
    try {
        while (Ending || FSource->Held() >= LookAhead) {
            const int32_t n = FConverter->ReadData(block.data(), static_cast<int32_t>(block.size()));
            if (n <= 0)
                break;
            Output.WriteBuffer(block.data(), n);
            written += n;
        }
    } catch (...) {
        // The stretch is lost with the error; the next one starts anew.
        FConverter->ResetInput();
        FConverter->SetInput(nullptr);
        FConverter.reset();
        FSource.reset();
        throw;
    }
    return written;
}

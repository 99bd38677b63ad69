// The rate converter over fuzzed rates, channels, kernel and PCM, read in fuzzed piece sizes: a start it
// refuses raises EAudioException; otherwise it delivers exactly one output frame for each output position
// inside the input, and at equal rates the input itself.
#include "converters/rate_converter.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Serves the bytes as 16-bit PCM from memory, at most Piece bytes a read. Piece need not be a
// multiple of the frame size, so a read can end inside a frame or even inside a sample.
class TPcmSource : public TAudioInput {
public:
    TPcmSource(const uint8_t* Data, size_t Size, int32_t AChannels, int32_t ARate, int32_t APiece)
        : TAudioInput(nullptr), Pcm(Data, Data + Size), ChannelCount(AChannels), Rate(ARate), Piece(APiece) {}

    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override { return ChannelCount; }
    int32_t SampleRate() override { return Rate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override {
        // The smallest of the buffer, the piece and the bytes left; at the end of the data this is
        // 0, which tells the converter that no more follows.
        const auto n = static_cast<int32_t>(
            std::min<int64_t>({BufferSize, Piece, static_cast<int64_t>(Pcm.size()) - Position()}));
        if (n <= 0)
            return 0;
        std::memcpy(Buffer, Pcm.data() + Position(), static_cast<size_t>(n));
        FPosition += n;
        return n;
    }
    void BeginReading() override {
        FPosition = 0;
        FSize = static_cast<int32_t>(Pcm.size());
        FBusy = true;
    }
    void EndReading() override { FBusy = false; }

    std::vector<uint8_t> Pcm;

private:
    int32_t ChannelCount;
    int32_t Rate;
    int32_t Piece;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 9)
        return 0;
    const int32_t in = Data[0] | Data[1] << 8;
    const int32_t out = Data[2] | Data[3] << 8;
    const int32_t channels = 1 + Data[4] % 8;
    // The low bit of Data[6] is the ninth bit of the width, giving 2 to 513; the next two bits
    // choose the window, so the two values don't share bits.
    const int32_t width = 2 + (Data[5] | (Data[6] & 1) << 8);
    const auto window = static_cast<TFilterWindowType>(Data[6] >> 1 & 3);
    const int32_t piece = 1 + Data[7] * 37;
    const int32_t readSize = 1 + Data[8] * 131;
    TPcmSource source(Data + 9, Size - 9, channels, in, piece);
    TRateConverter converter(nullptr);
    converter.SetOutSampleRate(out);
    converter.SetKernelWidth(width);
    converter.SetFilterWindow(window);
    converter.SetInput(&source);
    try {
        converter.BeginReading();
    } catch (const EAudioException&) {
        // A refused start must leave neither the converter nor its source busy, since EndReading
        // is not called on this path.
        FUZZ_CHECK(!converter.Busy() && !source.Busy());
        return 0;
    }
    std::vector<uint8_t> output;
    std::vector<uint8_t> buffer(static_cast<size_t>(readSize));
    while (const int32_t n = converter.ReadData(buffer.data(), readSize)) {
        FUZZ_CHECK(n > 0 && n <= readSize);
        output.insert(output.end(), buffer.begin(), buffer.begin() + n);
    }
    converter.EndReading();
    // The integer division drops an incomplete last frame.
    const int64_t frames = static_cast<int64_t>(source.Pcm.size()) / (2 * channels);
    // A rate of 0 was ignored by the setter.
    const int64_t rate = converter.OutSampleRate();
    // Rounds frames * rate / in up, which counts the output positions before the end of the input.
    // With 10 frames from rate 3 to rate 2 this is (20 + 2) / 3 = 7, for the positions 0, 1.5 and
    // so on to 9. The division relies on BeginReading having refused an input rate of 0.
    const int64_t expected = (frames * rate + in - 1) / in;
    FUZZ_CHECK(static_cast<int64_t>(output.size()) == expected * 2 * channels);
    // The comparison runs over the output's length, because the input may have a few bytes more
    // from an incomplete last frame.
    if (in == rate)
        FUZZ_CHECK(std::equal(output.begin(), output.end(), source.Pcm.begin()));
    return 0;
}

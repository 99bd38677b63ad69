// Appending to damaged WAV headers, from inputs the fuzzer found: only the existing size fields are ever
// updated, and a header with no room for them is refused and left as it was.
#include "support/adpcm_formats.h"
#include "support/pipeline_doubles.h"
#include "support/wav_image.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TAppendResult {
    std::vector<uint8_t> Bytes;
    std::string Error;
};

TAppendResult AppendTo(const std::vector<uint8_t>& Existing, int32_t Channels, int32_t Rate, TWavType Type) {
    TImageStream stream(Existing);
    TPatternSource source(nullptr, 400, 400);
    source.ChannelCount = Channels;
    source.Rate = Rate;
    TWaveOut output(nullptr);
    std::string error;
    output.OnThreadException = [&](TComponent*, const std::exception& E) { error = E.what(); };
    output.SetWavType(Type);
    output.SetFileMode(foAppend);
    output.AssignOutputStream(&stream);
    output.SetInput(&source);
    output.StartOutput();
    EXPECT_TRUE(WaitUntil([&] { return output.OutputStatus() == osIdle; }));
    output.SetInput(nullptr);
    return {stream.Bytes(), error};
}

TEST(WaveOutAppendRegression, RiffWithoutASizeKeepsItsWaveId) {
    // "WAVE" follows "RIFF" at once: the four bytes the RIFF size would take are the "WAVE" ID.
    std::vector<uint8_t> existing = {'R', 'I', 'F', 'F', 'W', 'A', 'V', 'E'};
    const std::vector<uint8_t> chunks =
        TWavImage().Format(PcmFormat(1, 8000, 16)).Data(PatternBytes(20)).Bytes();
    existing.insert(existing.end(), chunks.begin() + 12, chunks.end());

    const TAppendResult result = AppendTo(existing, 1, 8000, wtPCM);
    ASSERT_EQ(result.Error, "");
    ASSERT_EQ(result.Bytes.size(), existing.size() + 400);
    EXPECT_EQ(std::vector<uint8_t>(result.Bytes.begin(), result.Bytes.begin() + 8),
              std::vector<uint8_t>(existing.begin(), existing.begin() + 8));
    TImageStream stream(result.Bytes);
    TWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    std::vector<uint8_t> expected = PatternBytes(20);
    const std::vector<uint8_t> appended = PatternBytes(400);
    expected.insert(expected.end(), appended.begin(), appended.end());
    EXPECT_EQ(ReadAll(reader), expected);
}

TEST(WaveOutAppendRegression, HeadersWithoutRoomForTheirFieldsAreRefusedAndKept) {
    struct TRow {
        const char* Name;
        std::vector<uint8_t> Existing;
        int32_t Channels;
        TWavType Type;
    };
    std::vector<uint8_t> cut = TWavImage().Format(PcmFormat(1, 8000, 16)).Bytes();
    cut.insert(cut.end(), {'d', 'a', 't', 'a', 0xC8});
    const std::vector<TRow> rows = {
        // The data size would be written over the first appended bytes.
        {"header ending inside the data size", cut, 1, wtPCM},
        // The frame count would be written over the "data" ID that follows.
        {"IMA ADPCM with an empty fact chunk",
         TWavImage()
             .Format(ImaFormat(1, 8000, 256))
             .Chunk("fact", {})
             .Data(std::vector<uint8_t>(256))
             .Bytes(),
         1, wtDVIADPCM},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const TAppendResult result = AppendTo(row.Existing, row.Channels, 8000, row.Type);
        EXPECT_EQ(result.Error, "Cannot append data to this .wav file.");
        EXPECT_EQ(result.Bytes, row.Existing);
    }
}

} // namespace

// IMA and Microsoft ADPCM: hand-decoded blocks that pin the layouts and the arithmetic, block sizes, limits
// and clamping, the encoder against the decoder, and the reader's guards against layouts it cannot decode.
#include "support/adpcm_formats.h"
#include "support/pcm_bytes.h"
#include "support/test_signals.h"
#include "support/wav_image.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>

namespace {

// Runs a whole image through the reader. The stream is declared first, so it outlives the reader
// that holds on to it.
std::vector<int16_t> Decoded(const std::vector<uint8_t>& Image, int32_t Piece = 1 << 20) {
    TImageStream stream(Image);
    TWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    return PcmSamples(ReadAll(reader, Piece));
}

// Frames goes into "fact" as given and is not compared with Data, so a test can let the two
// disagree.
std::vector<uint8_t> ImaImage(uint16_t Channels, uint16_t BlockAlign, uint32_t Frames,
                              const std::vector<uint8_t>& Data) {
    return TWavImage()
        .Format(ImaFormat(Channels, 22050, BlockAlign))
        .Chunk("fact", FactBody(Frames))
        .Data(Data)
        .Bytes();
}

std::vector<uint8_t> MsImage(const TWavFormat& Format, uint32_t Frames, const std::vector<uint8_t>& Data) {
    return TWavImage().Format(Format).Chunk("fact", FactBody(Frames)).Data(Data).Bytes();
}

// Fills up with zeros, so a test spells out the header and then sets just the codes it cares
// about.
std::vector<uint8_t> Block(std::initializer_list<uint8_t> Head, size_t Size) {
    std::vector<uint8_t> block(Head);
    block.resize(Size, 0);
    return block;
}

// A mono block is a 4-byte header (predictor low byte first, step index, a zero byte) followed by
// codes, two to a byte. The header's predictor is itself the first frame, so 5 bytes hold 1 + 2 =
// 3 frames. The second code starts from 11 and ends at 11 - 30 = -19.
TEST(ImaAdpcm, HandDecodedMonoBlockPinsNibbleOrderAndSteps) {
    // Predictor 0, step index 0; code 7 (low nibble first): 0 + 7 + 3 + 1 = 11, index 8 (step 16);
    // code 15: -(2 + 16 + 8 + 4) = -30.
    EXPECT_EQ(Decoded(ImaImage(1, 5, 3, {0, 0, 0, 0, 0xF7})), (std::vector<int16_t>{0, 11, -19}));
}

TEST(ImaAdpcm, HandDecodedStereoBlockPinsTheGroupsOfFourBytes) {
    // After the two 4-byte headers come bytes 8 to 11 for left, 12 to 15 for right, 16 to 19 for
    // left and 20 to 23 for right. Each group holds 8 codes, so the block has 1 + 8 + 8 = 17
    // frames.
    std::vector<uint8_t> block = Block({100, 0, 0, 0, 0x9C, 0xFF, 0, 0}, 24); // left 100, right -100
    block[8] = 0x21;                                                          // left codes 1 and 2
    block[12] = 0x09;                                                         // right code 9
    block[16] = 0x04; // left code 4 in the second group
    // At step 7, code 1 adds 1 and code 2 adds 3, so left goes 100, 101, 104. Code 4 in the second
    // group adds 7 and raises the step to 9. The zero codes after it still add 9 >> 3 = 1 and 8 >>
    // 3 = 1, giving 112 and 113, until the step is back at 7 and adds nothing.
    const std::vector<int16_t> expected = {100, -100, 101, -101, 104, -101, 104, -101, 104, -101, 104, -101,
                                           104, -101, 104, -101, 104, -101, 111, -101, 112, -101, 113, -101,
                                           113, -101, 113, -101, 113, -101, 113, -101, 113, -101};
    EXPECT_EQ(Decoded(ImaImage(2, 24, 17, block)), expected);
}

// A mono header takes 7 bytes and stores sample1 before sample2, but sample2 is the older one and
// comes out first. The eighth byte holds two codes, high nibble first: 1 gives 100 + 16 = 116, and
// -1 gives 116 - 16 = 100.
TEST(MsAdpcm, HandDecodedBlocksPinLayoutsAndRounding) {
    // Mono, pair 0 (256, 0), delta 16, sample1 100, sample2 50; codes 1 then -1.
    EXPECT_EQ(Decoded(MsImage(MsFormat(1, 22050, 8, 4), 4, {0, 16, 0, 100, 0, 50, 0, 0x1F})),
              (std::vector<int16_t>{50, 100, 116, 100}));
    // Pair 5 (460, -208) from sample1 -3: -1380 / 256 = -5.4 gives -6, then -2136 / 256 = -8.3 gives -9;
    // the prediction rounds down, not toward zero.
    EXPECT_EQ(Decoded(MsImage(MsFormat(1, 22050, 8, 4), 4, {5, 16, 0, 0xFD, 0xFF, 0, 0, 0x00})),
              (std::vector<int16_t>{0, -3, -6, -9}));
    // Stereo: left pair 0, right pair 2 (0, 0); one code byte, high nibble left.
    const std::vector<uint8_t> stereo = {0, 2, 16, 0, 20, 0, 10, 0, 7, 0, 5, 0, 3, 0, 0x2E};
    // The stereo header goes field by field, left before right: pairs, deltas 16 and 20, sample1
    // 10 and 7, sample2 5 and 3. Byte 0x2E then gives left 10 + 2 x 16 = 42 and right 0 - 2 x 20 =
    // -40.
    EXPECT_EQ(Decoded(MsImage(MsFormat(2, 22050, 15, 3), 3, stereo)),
              (std::vector<int16_t>{5, 3, 10, 7, 42, -40}));
}

TEST(MsAdpcm, DeltaNeverFallsBelowSixteenAndSamplesReachMinus32768) {
    // Pair 2 (0, 0): each sample is delta x code; 16 x 230 / 256 = 14 is raised to 16 again.
    EXPECT_EQ(Decoded(MsImage(MsFormat(1, 22050, 9, 6), 6, {2, 16, 0, 0, 0, 0, 0, 0x11, 0x11})),
              (std::vector<int16_t>{0, 0, 16, 16, 16, 16}));
    // Pair 0 from -32000 with delta 1000 and code -8.
    const std::vector<int16_t> low =
        Decoded(MsImage(MsFormat(1, 22050, 8, 4), 4, {0, 0xE8, 0x03, 0x00, 0x83, 0, 0, 0x88}));
    // The first two samples come from the header; the first coded one would be -32000 - 8 x 1000 =
    // -40000 and is clamped.
    EXPECT_EQ(low[2], -32768);
}

TEST(AdpcmBlocks, DecodeToTheFramesTheirLayoutHolds) {
    struct TRow {
        const char* Name;
        std::vector<uint8_t> Image;
        size_t Bytes;
    };
    // IMA mono holds (256 - 4) x 2 + 1 = 505 frames, and stereo 512 - 8 + 1 = 505, as each code
    // byte there amounts to one frame. Microsoft headers carry two frames: (256 - 7) x 2 + 2 = 500
    // for mono and 512 - 14 + 2 = 500 for stereo.
    const std::vector<TRow> rows = {
        {"IMA mono 256", ImaImage(1, 256, 505, std::vector<uint8_t>(256)), 505 * 2},
        {"IMA mono 512", ImaImage(1, 512, 1017, std::vector<uint8_t>(512)), 1017 * 2},
        {"IMA stereo 512", ImaImage(2, 512, 505, std::vector<uint8_t>(512)), 505 * 4},
        {"MS mono 256", MsImage(MsFormat(1, 22050, 256, 500), 500, std::vector<uint8_t>(256)), 500 * 2},
        {"MS stereo 512", MsImage(MsFormat(2, 22050, 512, 500), 500, std::vector<uint8_t>(512)), 500 * 4},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TImageStream stream(row.Image);
        TWaveIn reader(nullptr);
        reader.AssignInputStream(&stream);
        std::vector<int32_t> counts;
        ReadAll(reader, 1 << 20, &counts);
        // The buffer is larger than any decoded row, so one read gives the whole block and the
        // next gives 0 for the end.
        EXPECT_EQ(counts, (std::vector<int32_t>{static_cast<int32_t>(row.Bytes), 0}));
        EXPECT_EQ(reader.BitsPerSample(), 16);
    }
}

TEST(ImaAdpcm, StepIndexStaysWithinTheTable) {
    // Code 7 would raise the index by 8 and code 8, a negative zero, would lower it by 1; starting
    // at the two ends of the table shows both being held.
    TImaChannel top{0, 88};
    ImaStep(top, 7);
    EXPECT_EQ(top.StepIndex, 88);
    TImaChannel bottom{0, 0};
    ImaStep(bottom, 8);
    EXPECT_EQ(bottom.StepIndex, 0);
    // A block header beyond the table decodes as the last entry.
    const std::vector<uint8_t> codes = {0x77, 0x19, 0x80, 0x3C};
    auto block = [&](uint8_t StepIndex) {
        std::vector<uint8_t> data = {0, 0, StepIndex, 0};
        data.insert(data.end(), codes.begin(), codes.end());
        return ImaImage(1, 8, 9, data);
    };
    EXPECT_EQ(Decoded(block(200)), Decoded(block(88)));
}

TEST(ImaAdpcm, DecodedSamplesNeverReachMinus32768) {
    std::vector<uint8_t> data = {0x01, 0x80, 88, 0}; // -32767, the largest step
    data.resize(64, 0xFF);                           // every code the largest negative one
    const std::vector<int16_t> samples = Decoded(ImaImage(1, 64, 121, data));
    // The header sample is already -32767, so this minimum shows that none of the 120 codes after
    // it goes lower.
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32767);

    // Encoding full-scale negative input: every coded sample stays at -32767.
    std::vector<uint8_t> input = PcmBytes(std::vector<int16_t>(120, -32768));
    // The predictor supplies the block's first frame, so 120 input samples are enough for the 60
    // code bytes of a 64-byte block.
    TImaChannel channel{-32767, 0};
    std::vector<uint8_t> encoded(64);
    EncodeImaMono(input.data(), 64, channel, encoded.data());
    const std::vector<int16_t> decoded = Decoded(ImaImage(1, 64, 121, encoded));
    // Skips the header sample, so that the check rests on coded samples alone.
    EXPECT_EQ(*std::min_element(decoded.begin() + 1, decoded.end()), -32767);
}

TEST(ImaAdpcm, SilenceEncodesToZeroCodesAndDecodesToSilence) {
    // 504 frames of two 16-bit channels; the block's 505th frame is the one in its headers.
    const std::vector<uint8_t> silence(2 * 2 * 504, 0);
    TImaChannel left, right;
    // Filled with a value other than zero, so a byte the encoder left unwritten would show in the
    // comparison.
    std::vector<uint8_t> block(512, 0xAA);
    EncodeImaStereo(silence.data(), 512, left, right, block.data());
    EXPECT_EQ(block, std::vector<uint8_t>(512, 0));
    EXPECT_EQ(left.StepIndex, 0);
    EXPECT_EQ(right.StepIndex, 0);
    EXPECT_EQ(Decoded(ImaImage(2, 512, 505, block)), std::vector<int16_t>(2 * 505, 0));
}

// Encodes blocks of the signal one after another (step index carried over) and checks that decoding gives
// back the encoder's own predictor track: its final state after every block, and samples close to the input.
void ExpectEncoderTrackedByDecoder(int32_t Channels, int32_t BlockSize) {
    const int32_t frames = ImaFramesPerBlock(BlockSize, Channels);
    std::vector<int16_t> signal = SineFrames(3 * frames, Channels, 22050, 440, 12000);
    const std::vector<int16_t> noise = NoiseFrames(3 * frames, Channels, 7, 3000);
    // The peaks can reach 12000 + 3000 = 15000, which fits 16 bits, so the sum needs no clamping.
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<int16_t>(signal[i] + noise[i]);
    const std::vector<uint8_t> input = PcmBytes(signal);
    // Declared outside the loop so that StepIndex carries over from block to block, while
    // Predictor is set anew from each block's first frame.
    TImaChannel encoder[2];
    std::vector<uint8_t> data;
    for (int32_t b = 0; b < 3; ++b) {
        const uint8_t* first = input.data() + static_cast<size_t>(b) * frames * 2 * Channels;
        std::vector<uint8_t> block(static_cast<size_t>(BlockSize));
        encoder[0].Predictor = GetSample16(first);
        // The first frame travels in the header as the predictor, so the encoder's input starts at
        // the second frame: 2 bytes on for mono, 4 for stereo.
        if (Channels == 1) {
            EncodeImaMono(first + 2, BlockSize, encoder[0], block.data());
        } else {
            encoder[1].Predictor = GetSample16(first + 2);
            EncodeImaStereo(first + 4, BlockSize, encoder[0], encoder[1], block.data());
        }
        data.insert(data.end(), block.begin(), block.end());
        // Starts from what the encoder wrote into the block, not from its state in memory: 4
        // header bytes per channel, the predictor in the first two and the step index in the
        // third.
        TImaChannel decoder[2];
        for (int32_t c = 0; c < Channels; ++c)
            decoder[c] = {GetSample16(block.data() + 4 * c), block[4 * c + 2]};
        std::vector<uint8_t> pcm(static_cast<size_t>(frames) * 2 * Channels);
        // The size passed is that of the whole block, header included, although the code pointer
        // is already past the header.
        if (Channels == 1)
            DecodeImaMono(block.data() + 4, BlockSize, decoder[0], pcm.data());
        else
            DecodeImaStereo(block.data() + 8, BlockSize, decoder[0], decoder[1], pcm.data());
        // The predictor sums up the differences of the whole block, so equal end states point to
        // the same steps on both sides.
        for (int32_t c = 0; c < Channels; ++c) {
            EXPECT_EQ(decoder[c].Predictor, encoder[c].Predictor) << "block " << b << " channel " << c;
            EXPECT_EQ(decoder[c].StepIndex, encoder[c].StepIndex) << "block " << b << " channel " << c;
        }
    }
    // The same blocks again, now through the reader, which has to find the block borders by
    // itself.
    const std::vector<int16_t> decoded = Decoded(
        ImaImage(static_cast<uint16_t>(Channels), static_cast<uint16_t>(BlockSize), 3 * frames, data));
    // The loop below indexes both vectors by the signal's length, so a different length has to end
    // the check here.
    ASSERT_EQ(decoded.size(), signal.size());
    double error = 0, power = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        error += std::pow(decoded[i] - signal[i], 2);
        power += std::pow(signal[i], 2);
    }
    // More than 20 dB means that the error has less than a hundredth of the signal's power.
    EXPECT_GT(10 * std::log10(power / error), 20.0) << "signal to noise ratio in dB";
}

// Blocks of 1017 frames: 508 code bytes with two codes each, and the header's frame.
TEST(ImaAdpcm, EncoderAndDecoderFollowTheSamePredictorsMono) {
    ExpectEncoderTrackedByDecoder(1, 512);
}
// Blocks of 249 frames: 248 bytes after the two headers, each worth one frame, and the header's
// frame.
TEST(ImaAdpcm, EncoderAndDecoderFollowTheSamePredictorsStereo) {
    ExpectEncoderTrackedByDecoder(2, 256);
}

TEST(ImaAdpcm, CutShortLastBlockDecodesWithZerosForTheMissingCodes) {
    std::vector<uint8_t> data = PcmBytes(NoiseFrames(256, 1, 3, 30000)); // 512 bytes of "blocks"
    data[258] = 20;                                                      // second header's step index
    // 356 is one whole block of 256 bytes and 100 bytes of the second.
    std::vector<uint8_t> cut(data.begin(), data.begin() + 356);
    std::vector<uint8_t> padded = cut;
    padded.resize(512, 0);
    // The cut block still holds its header and 96 bytes of codes: 193 frames of the 505 "fact" promised.
    const std::vector<int16_t> decoded = Decoded(ImaImage(1, 256, 1010, cut));
    const std::vector<int16_t> whole = Decoded(ImaImage(1, 256, 1010, padded));
    ASSERT_EQ(decoded.size(), 505u + 193u);
    // 698 is 505 + 193: up to the cut, both images must give the same samples.
    EXPECT_EQ(decoded, std::vector<int16_t>(whole.begin(), whole.begin() + 698));
}

TEST(AdpcmBlocks, DeliverExactlyTheFramesFactCounts) {
    // Two IMA blocks of 505 frames, of which "fact" counts 600: the padding of the last block is not audio.
    const std::vector<uint8_t> data = PcmBytes(NoiseFrames(256, 1, 5, 30000));
    std::vector<uint8_t> blocks(data.begin(), data.end());
    // Byte 2 of each block header is the step index; 10 replaces the noise there with an index
    // inside the table.
    blocks[2] = blocks[258] = 10;
    const std::vector<int16_t> all = Decoded(ImaImage(1, 256, 1010, blocks));
    TImageStream stream(ImaImage(1, 256, 600, blocks));
    TWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    // The first block decodes to 1010 bytes, so reads of at most 333 make the reader carry its
    // place within a block from call to call.
    const std::vector<int16_t> counted = PcmSamples(ReadAll(reader, 333));
    // Size and Position count decoded bytes, here 600 frames of 2 bytes, not the 512 bytes of
    // ADPCM data.
    EXPECT_EQ(reader.Size(), 1200);
    EXPECT_EQ(reader.Position(), 1200);
    EXPECT_EQ(counted, std::vector<int16_t>(all.begin(), all.begin() + 600));
}

// A "fact" count of 0, one beyond what the data holds, or none at all: the frames the data holds, for both
// codecs (two IMA blocks of 505 frames; two Microsoft blocks of 500 frames).
TEST(AdpcmBlocks, FactCountsThatCannotBeRightGiveTheFramesTheDataHolds) {
    const std::vector<uint8_t> data = PcmBytes(NoiseFrames(256, 1, 5, 30000));
    std::vector<uint8_t> imaBlocks(data.begin(), data.end());
    imaBlocks[2] = imaBlocks[258] = 10;
    std::vector<uint8_t> msBlocks(data.begin(), data.end());
    msBlocks[0] = msBlocks[256] = 1; // predictor pairs in range
    struct TCodec {
        const char* Name;
        TWavFormat Format;
        // A reference, so the block vectors above have to outlive the table.
        const std::vector<uint8_t>& Blocks;
        size_t Held;
    };
    const TCodec codecs[] = {{"IMA", ImaFormat(1, 8000, 256), imaBlocks, 1010},
                             {"Microsoft", MsFormat(1, 8000, 256, 500), msBlocks, 1000}};
    for (const TCodec& codec : codecs) {
        // An empty Fact leaves the chunk out, which is a separate case from a chunk that counts 0.
        auto image = [&](std::optional<uint32_t> Fact) {
            TWavImage wav;
            wav.Format(codec.Format);
            if (Fact)
                wav.Chunk("fact", FactBody(*Fact));
            return wav.Data(codec.Blocks).Bytes();
        };
        // The right count gives the samples that each of the wrong counts below has to reproduce.
        const std::vector<int16_t> all = Decoded(image(static_cast<uint32_t>(codec.Held)));
        ASSERT_EQ(all.size(), codec.Held) << codec.Name;
        for (const std::optional<uint32_t> fact :
             {std::optional<uint32_t>(0), std::optional<uint32_t>(100000), std::optional<uint32_t>()}) {
            SCOPED_TRACE(std::string(codec.Name) + " fact " + (fact ? std::to_string(*fact) : "none"));
            TImageStream stream(image(fact));
            TWaveIn reader(nullptr);
            reader.AssignInputStream(&stream);
            EXPECT_EQ(PcmSamples(ReadAll(reader, 777)), all);
            EXPECT_EQ(reader.Size(), static_cast<int64_t>(2 * codec.Held));
        }
    }
}

TEST(AdpcmBlocks, SeekingStartsAtTheBlockThatHoldsTheFrame) {
    const std::vector<uint8_t> data = PcmBytes(NoiseFrames(512, 1, 9, 30000)); // two 512-byte blocks
    const std::vector<uint8_t> image = ImaImage(1, 512, 2034, data);
    const std::vector<int16_t> all = Decoded(image);
    TImageStream stream(image);
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    reader.SetStartSample(1000); // 1000 div 1017 = 0: from the first frame
    std::vector<int16_t> samples = PcmSamples(ReadAll(reader));
    // The size drops by the 1000 frames asked for, yet delivery starts at the block's first frame,
    // so the samples are the first 1034 and not the last.
    EXPECT_EQ(reader.Size(), (2034 - 1000) * 2);
    EXPECT_EQ(samples, std::vector<int16_t>(all.begin(), all.begin() + 1034));
    // Frame 1017 opens the second block, so this start is exact and the samples run to the end.
    reader.SetStartSample(1017);
    samples = PcmSamples(ReadAll(reader));
    EXPECT_EQ(samples, std::vector<int16_t>(all.begin() + 1017, all.end()));
}

// In the Microsoft rows a mono block of 256 bytes and a stereo one of 512 each have room for 500
// frames, so 502 and 501 claim codes past the block's end. 4102 bytes hold (4102 - 7) x 2 + 2 =
// 8192 frames, which is accepted, while the 8194 of 4103 bytes are not. One frame is fewer than
// the two that a header carries.
TEST(AdpcmBlocks, LayoutsThatCannotBeDecodedAreRefusedAtTheStart) {
    // Longer than the largest block in the table, so no row is refused for lack of data.
    const std::vector<uint8_t> data(8192, 0);
    std::vector<std::pair<int16_t, int16_t>> manyCoefs(33, {256, 0});
    struct TRow {
        const char* Name;
        std::vector<uint8_t> Image;
        bool Supported;
    };
    // The IMA rows lie on both sides of 8192 samples a block, channels counted together: mono 4099
    // bytes give 4095 x 2 + 1 = 8191 and 4100 give 8193; stereo 4096 bytes give 4089 frames, or
    // 8178 samples, and 4104 give 4097 frames, or 8194. Stereo 20 leaves 12 code bytes, which do
    // not make whole groups of four left and four right bytes.
    const std::vector<TRow> rows = {
        {"IMA mono 4099", ImaImage(1, 4099, 8191, data), true},
        {"IMA mono 4100", ImaImage(1, 4100, 8193, data), false},
        {"IMA stereo 4096", ImaImage(2, 4096, 4089, data), true},
        {"IMA stereo 4104", ImaImage(2, 4104, 4097, data), false},
        {"IMA stereo 20", ImaImage(2, 20, 13, data), false},
        {"IMA three channels", ImaImage(3, 512, 100, data), false},
        {"MS 32 pairs",
         MsImage(MsFormat(1, 22050, 256, 500, std::vector(32, std::pair<int16_t, int16_t>{256, 0})), 500,
                 data),
         true},
        {"MS 33 pairs", MsImage(MsFormat(1, 22050, 256, 500, manyCoefs), 500, data), false},
        {"MS no pairs", MsImage(MsFormat(1, 22050, 256, 500, {}), 500, data), false},
        {"MS codes beyond the block", MsImage(MsFormat(1, 22050, 256, 502), 502, data), false},
        {"MS stereo codes beyond the block", MsImage(MsFormat(2, 22050, 512, 501), 501, data), false},
        {"MS mono 8192 frames", MsImage(MsFormat(1, 22050, 4102, 8192), 8192, data), true},
        {"MS mono 8194 frames", MsImage(MsFormat(1, 22050, 4103, 8194), 8194, data), false},
        {"MS one frame", MsImage(MsFormat(1, 22050, 256, 1), 1, data), false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TImageStream stream(row.Image);
        TWaveIn reader(nullptr);
        reader.AssignInputStream(&stream);
        if (row.Supported) {
            EXPECT_FALSE(ReadAll(reader).empty());
            continue;
        }
        // The refusal comes when reading begins, and afterwards the reader must not report a
        // usable format.
        EXPECT_THROW(reader.BeginReading(), EAudioException);
        EXPECT_EQ(reader.WavType(), wtUnsupported);
        EXPECT_EQ(reader.Channels(), 0);
    }
}

TEST(MsAdpcm, PredictorIndexBeyondThePairsFallsBackToTheFirst) {
    auto image = [](uint8_t Index) {
        // sample1 is 10000 and sample2 is 1000, so different predictor pairs lead to clearly
        // different samples. The three code bytes and the two header samples make the 8 frames.
        return MsImage(MsFormat(1, 22050, 10, 8), 8,
                       {Index, 40, 0, 0x10, 0x27, 0xE8, 0x03, 0x12, 0x9F, 0x7A});
    };
    EXPECT_EQ(Decoded(image(7)), Decoded(image(0)));
    EXPECT_EQ(Decoded(image(255)), Decoded(image(0)));
    // Without this check the two above would also pass if the index had no effect at all.
    EXPECT_NE(Decoded(image(1)), Decoded(image(0)));
}

} // namespace

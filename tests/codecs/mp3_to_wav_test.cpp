#include "mp3_test_support.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/lame_library.h"
#include "codecs/bindings/mad_library.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "platform/numbers.h"
#include "support/external_program.h"
#include "support/generated_streams.h"
#include "support/pcm_bytes.h"
#include "support/pipeline_doubles.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>

namespace {

using namespace MP3Tests;

class MP3ToWav : public MP3CodecTest {
protected:
    // A CBR (or VBR) MP3 file of the two tones, written once per test.
    std::string MakeMp3(const std::string& Name, int32_t Frames, int32_t Channels, bool Vbr = false) {
        TMP3Out encoder(nullptr);
        encoder.SetEnableVBR(Vbr);
        encoder.SetWriteVBRHeader(Vbr);
        encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::JOINT_STEREO);
        std::string path = Dir.Path(Name);
        EncodeMp3(encoder, TwoToneFrames(Frames, Channels, 44100, 440), Channels, 44100, path);
        return path;
    }
};

// The stream without the Info frame the encoder put first: no LAME tag, nothing trimmed.
std::vector<uint8_t> WithoutInfoFrame(std::vector<uint8_t> Bytes) {
    const TMp3Frame first = Mp3Frames(Bytes).at(0);
    EXPECT_TRUE(XingHeader(Bytes, first).Found);
    Bytes.erase(Bytes.begin() + static_cast<std::ptrdiff_t>(first.Offset),
                Bytes.begin() + static_cast<std::ptrdiff_t>(first.Offset + first.Length));
    return Bytes;
}

// The samples the LAME tag cuts at the start: the encoder's delay and the decoder's.
constexpr int32_t LameTrimStart = 576 + 529;

// Checks that the header describes exactly the bytes that follow it.
void ExpectHeaderDescribesData(const std::vector<uint8_t>& Bytes) {
    const TWavData wav = ParseWav(Bytes);
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.DataSize, Bytes.size() - 44);
    EXPECT_EQ(wav.RiffSize, Bytes.size() - 8);
}

TEST(MP3ToWavConversion, FixedPointToSixteenBits) {
    struct TCase {
        mad_fixed_t In;
        int16_t Out;
    };
    for (const TCase& c : {TCase{0x10000000, 32767}, TCase{0x7FFFFFFF, 32767}, TCase{0x0FFFFFFF, 32767},
                           TCase{-0x10000000, -32768}, TCase{std::numeric_limits<mad_fixed_t>::min(), -32768},
                           TCase{-0x10000001, -32768}, TCase{-1, -1}, TCase{0, 0}, TCase{8191, 0},
                           TCase{8192, 1}, TCase{-8192, -1}, TCase{-8193, -2}, TCase{0x08000000, 16384}})
        EXPECT_EQ(MadFixedToSample(c.In), c.Out) << c.In;
}

TEST(MP3ToWavConversion, DataSizeEstimateFromTheFirstFrame) {
    struct TCase {
        int32_t Bitrate, SampleRate, Channels;
        int64_t InputSize;
        int64_t Estimate;
    };
    for (const TCase& c : {
             TCase{128000, 44100, 2, 1000000, 11023924}, // frame 418 bytes, 2,755,981 samples
             TCase{128000, 44100, 1, 1000000, 5511962},
             TCase{32000, 32000, 2, 144000, 4608000}, // a whole frame size needs no rounding up
             TCase{0, 44100, 2, 1000000, 0},          // free format: no estimate
             TCase{128000, 0, 2, 1000000, 0},
             TCase{128000, 44100, 2, 0, 0},
             TCase{-128000, 44100, 2, 1000000, 0},
             // Past 2^31 bytes the count goes on in 64 bits: 3 GiB of 96-byte frames.
             TCase{32000, 48000, 2, int64_t{3} << 30, 154618822656},
         }) {
        SCOPED_TRACE(std::to_string(c.Bitrate) + " " + std::to_string(c.InputSize));
        EXPECT_EQ(EstimateWavDataSize(c.Bitrate, c.SampleRate, c.Channels, c.InputSize), c.Estimate);
    }
}

TEST_F(MP3ToWav, MemoryStreamIsSizedOnceFromTheEstimateThenCutToTheDecodedData) {
    // A 128 kbit/s 44100 Hz stereo stream padded with undecodable bytes to 1,000,000 bytes.
    const std::string source = MakeMp3("short.mp3", 44100 * 3, 2);
    // Without its Info frame the stream has no exact length: the estimate comes from the first frame.
    std::vector<uint8_t> bytes = WithoutInfoFrame(FileBytes(source));
    ASSERT_EQ(Mp3Frames(bytes).at(0).Bitrate, 128);
    const size_t frames = Mp3Frames(bytes).size();
    bytes.resize(1000000, 0);
    const std::string padded = Dir.Write("padded.mp3", bytes);

    TMemoryStream stream;
    TMP3ToWav decoder(nullptr);
    std::atomic<int64_t> sizeAtFirstProgress{-1};
    std::atomic<int32_t> progressCalls{0};
    decoder.OnProgress = [&](TComponent* Sender) {
        EXPECT_EQ(Sender, &decoder);
        if (progressCalls++ == 0)
            sizeAtFirstProgress = stream.Size();
    };
    decoder.SetInputFile(padded);
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_EQ(sizeAtFirstProgress, 11023968);
    const std::vector<uint8_t> wav(stream.Memory(), stream.Memory() + stream.Size());
    ExpectHeaderDescribesData(wav);
    // Every frame is decoded, the last one included.
    EXPECT_EQ(ParseWav(wav).Frames(), static_cast<int32_t>(frames * 1152));
    // The percentage follows the estimate, which was far too large here.
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(decoder.Progress(),
              static_cast<int32_t>(RoundHalfEven(static_cast<double>(wav.size()) / 11023924 * 100)));
}

TEST_F(MP3ToWav, EstimatePastTwoGigabytesStillGivesTheWholeDecode) {
    // 32 kbit/s at 48 kHz behind 48 MB of undecodable bytes: the estimate passes 2^31 bytes.
    TMP3Out encoder(nullptr);
    encoder.SetBitRate(br32);
    encoder.SetSampleRate(sr48kHz);
    const std::vector<uint8_t> mp3 =
        EncodeMp3(encoder, TwoToneFrames(48000, 2, 48000, 440), 2, 48000, Dir.Path("low.mp3"));
    const size_t frames = Mp3Frames(mp3).size();
    std::vector<uint8_t> bytes(48u << 20, 0);
    bytes.insert(bytes.end(), mp3.begin(), mp3.end());
    ASSERT_GT(EstimateWavDataSize(32000, 48000, 2, static_cast<int64_t>(bytes.size())), int64_t{1} << 31);
    const std::string source = Dir.Write("late.mp3", bytes);

    TMemoryStream stream;
    TMP3ToWav decoder(nullptr);
    decoder.SetInputFile(source);
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    const std::vector<uint8_t> wav(stream.Memory(), stream.Memory() + stream.Size());
    ExpectHeaderDescribesData(wav);
    EXPECT_EQ(ParseWav(wav).Frames(), static_cast<int32_t>(frames * 1152));
}

TEST_F(MP3ToWav, VariableBitrateFileGetsTheRealSizesInAFile) {
    const std::string source = MakeMp3("vbr.mp3", 44100 * 2, 2, true);
    TMP3ToWav decoder(nullptr);
    std::atomic<int32_t> dones{0};
    std::atomic<bool> success{false};
    std::atomic<bool> onMainThread{true};
    decoder.OnDone = [&](TComponent* Sender, bool Success) {
        EXPECT_EQ(Sender, &decoder);
        onMainThread = MainThread::IsCurrent();
        success = Success;
        ++dones;
        // Still decoding while the handler runs.
        EXPECT_TRUE(decoder.IsDecoding());
    };
    decoder.SetInputFile(source);
    decoder.SetOutputFile(Dir.Path("vbr.wav"));
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(success);
    EXPECT_FALSE(onMainThread);
    const std::vector<uint8_t> wav = FileBytes(Dir.Path("vbr.wav"));
    ExpectHeaderDescribesData(wav);
    const TWavData data = ParseWav(wav);
    EXPECT_EQ(data.FormatTag, 1);
    EXPECT_EQ(data.Channels, 2);
    EXPECT_EQ(data.SampleRate, 44100u);
    EXPECT_EQ(data.ByteRate, 176400u);
    EXPECT_EQ(data.BlockAlign, 4);
    EXPECT_EQ(data.BitsPerSample, 16);
    EXPECT_EQ(data.Frames(), 44100 * 2);
}

TEST_F(MP3ToWav, LeadingTagChangesNothingButTheEstimate) {
    const std::string source = MakeMp3("plain.mp3", 44100, 2);
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x76}; // 16374 bytes follow
    tagged.resize(10 + 16374, 0);
    const std::vector<uint8_t> plain = FileBytes(source);
    tagged.insert(tagged.end(), plain.begin(), plain.end());
    const std::string withTag = Dir.Write("tagged.mp3", tagged);

    const TDecodeResult fromPlain = DecodeToMemory(source);
    const TDecodeResult fromTagged = DecodeToMemory(withTag);
    ASSERT_TRUE(fromTagged.Success);
    ExpectHeaderDescribesData(fromTagged.Bytes);
    EXPECT_EQ(fromTagged.Bytes, fromPlain.Bytes);
}

TEST_F(MP3ToWav, MonoFileGivesAMonoHeaderAndTheFirstChannel) {
    const std::string source = MakeMp3("mono.mp3", 44100, 1);
    const TDecodeResult decoded = DecodeToMemory(source);
    ASSERT_TRUE(decoded.Success);
    ExpectHeaderDescribesData(decoded.Bytes);
    const TWavData wav = ParseWav(decoded.Bytes);
    EXPECT_EQ(wav.Channels, 1);
    EXPECT_EQ(wav.BlockAlign, 2);
    EXPECT_EQ(wav.ByteRate, 88200u);
    EXPECT_EQ(wav.Frames(), 44100);
    EXPECT_GT(BestCorrelation(TwoToneFrames(wav.Frames(), 1, 44100, 440), 1, 0, wav, 0), 0.97);
}

TEST_F(MP3ToWav, NoDecodableFrameEndsWithoutSuccessAndWithoutData) {
    for (const size_t size : {size_t{0}, size_t{20000}}) {
        SCOPED_TRACE(size);
        const std::string source = Dir.Write("nothing.mp3", std::vector<uint8_t>(size, 0));
        TMP3ToWav decoder(nullptr);
        std::atomic<int32_t> dones{0};
        std::atomic<bool> success{true};
        decoder.OnDone = [&](TComponent*, bool Success) {
            success = Success;
            ++dones;
        };
        decoder.SetInputFile(source);
        decoder.SetOutputFile(Dir.Path("nothing.wav"));
        decoder.StartDecoding();
        ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
        EXPECT_EQ(dones, 1);
        EXPECT_FALSE(success);
        EXPECT_TRUE(std::filesystem::exists(Dir.Path("nothing.wav")));
        EXPECT_EQ(std::filesystem::file_size(Dir.Path("nothing.wav")), 0u);

        const TDecodeResult toMemory = DecodeToMemory(source);
        EXPECT_TRUE(toMemory.DoneCalled);
        EXPECT_FALSE(toMemory.Success);
        EXPECT_TRUE(toMemory.Bytes.empty());
    }
}

TEST_F(MP3ToWav, DamagedFramesAreSkipped) {
    const std::string source = MakeMp3("damaged.mp3", 44100 * 2, 2);
    std::vector<uint8_t> bytes = FileBytes(source);
    const auto frames = Mp3Frames(bytes);
    ASSERT_GT(frames.size(), 40u);
    // Wipe three whole frames and scribble over the header of a fourth.
    std::fill(bytes.begin() + frames[10].Offset, bytes.begin() + frames[13].Offset, 0);
    bytes[frames[20].Offset + 1] = 0x00;
    bytes[frames[20].Offset + 2] = 0xFF;
    const TDecodeResult decoded = DecodeToMemory(Dir.Write("damaged2.mp3", bytes));
    ASSERT_TRUE(decoded.Success);
    ExpectHeaderDescribesData(decoded.Bytes);
    const int32_t decodedFrames = ParseWav(decoded.Bytes).Frames();
    EXPECT_LT(decodedFrames, 44100 * 2);
    EXPECT_GE(decodedFrames, 44100 * 2 - 8 * 1152);
    // The frame behind the wiped ones refers to their bits and cannot be decoded either; the frames that
    // merely lost their sync are not counted.
    EXPECT_GE(decoded.DamagedFrames, 1);
    EXPECT_LE(decoded.DamagedFrames, 4);
    // A whole stream with an ID3v1 tag behind it reports no damage.
    EXPECT_EQ(DecodeToMemory(source).DamagedFrames, 0);
}

TEST_F(MP3ToWav, StopKeepsTheFramesSoFarWithTheirRealSizes) {
    const std::string source = MakeMp3("long.mp3", 44100 * 10, 2);
    const size_t frames = Mp3Frames(FileBytes(source)).size();
    TMemoryStream stream;
    TMP3ToWav decoder(nullptr);
    std::atomic<int32_t> dones{0};
    std::atomic<bool> success{false};
    std::atomic<int32_t> lastReported{-1};
    decoder.OnProgress = [&](TComponent*) {
        lastReported = decoder.Progress();
        if (decoder.Progress() >= 30)
            decoder.StopDecoding();
    };
    decoder.OnDone = [&](TComponent*, bool Success) {
        success = Success;
        ++dones;
    };
    decoder.SetInputFile(source);
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(success);
    const std::vector<uint8_t> wav(stream.Memory(), stream.Memory() + stream.Size());
    ExpectHeaderDescribesData(wav);
    const int32_t decoded = ParseWav(wav).Frames();
    EXPECT_GT(decoded, 0);
    EXPECT_LT(decoded, static_cast<int32_t>(frames * 1152 / 2));
    // A stop is not the stream's end: only the start is trimmed.
    EXPECT_EQ((decoded + LameTrimStart) % 1152, 0);
    // Outside a decode the last percentage stays readable.
    EXPECT_EQ(decoder.Progress(), lastReported);
}

TEST_F(MP3ToWav, StartWhileDecodingIsRefusedAndAFinishedDecodeMakesRoom) {
    const std::string source = MakeMp3("busy.mp3", 44100, 2);
    TMemoryStream stream;
    TMP3ToWav decoder(nullptr);
    std::atomic<bool> inHandler{false};
    std::atomic<bool> release{false};
    std::atomic<int32_t> dones{0};
    decoder.OnProgress = [&](TComponent*) {
        inHandler = true;
        while (!release)
            std::this_thread::yield();
    };
    decoder.OnDone = [&](TComponent*, bool) { ++dones; };
    decoder.SetInputFile(source);
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return inHandler.load(); }));
    EXPECT_TRUE(decoder.IsDecoding());
    try {
        decoder.StartDecoding();
        ADD_FAILURE() << "a second decode started";
    } catch (const Exception& E) {
        EXPECT_EQ(dynamic_cast<const EAudioException*>(&E), nullptr);
        EXPECT_EQ(E.Message(), "Component is buisy.");
    }
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    const std::vector<uint8_t> first(stream.Memory(), stream.Memory() + stream.Size());
    decoder.OnProgress = nullptr;
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_EQ(dones, 2);
    EXPECT_EQ(std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size()), first);
}

TEST_F(MP3ToWav, StartRefusalsUseTheGeneralExceptionAndLeaveNothingOpen) {
    const std::string source = MakeMp3("input.mp3", 4410, 2);
    TMP3ToWav decoder(nullptr);
    auto message = [&] {
        try {
            decoder.StartDecoding();
        } catch (const EAudioException&) {
            return std::string("EAudioException");
        } catch (const Exception& E) {
            return E.Message();
        }
        return std::string();
    };
    EXPECT_EQ(message(), "Neither input stream not file name is assigned.");
    decoder.SetInputFile(source);
    EXPECT_EQ(message(), "Neither output stream not file name is assigned.");
    EXPECT_FALSE(decoder.IsDecoding());
    // The input opened for the refused start is closed again: an exclusive open succeeds.
    EXPECT_NO_THROW({ TFileStream probe(source, fmOpenRead | fmShareExclusive); });

    decoder.SetInputFile(Dir.Path("missing.mp3"));
    decoder.SetOutputFile(Dir.Path("out.wav"));
    EXPECT_THROW(decoder.StartDecoding(), EFOpenError);
    decoder.SetInputFile(source);
    decoder.SetOutputFile(Dir.Path("no-such-folder/out.wav"));
    EXPECT_THROW(decoder.StartDecoding(), EFCreateError);
    EXPECT_FALSE(decoder.IsDecoding());
    EXPECT_NO_THROW({ TFileStream probe(source, fmOpenRead | fmShareExclusive); });
}

TEST_F(MP3ToWav, ErrorInsideTheDecodeEndsItQuietlyWithTheStreamsClosed) {
    const std::string source = MakeMp3("error.mp3", 44100, 2);
    TMP3ToWav decoder(nullptr);
    std::atomic<int32_t> dones{0};
    decoder.OnProgress = [](TComponent*) { throw EAudioException("handler failed"); };
    decoder.OnDone = [&](TComponent*, bool) { ++dones; };
    decoder.SetInputFile(source);
    decoder.SetOutputFile(Dir.Path("error.wav"));
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_EQ(dones, 0);
    EXPECT_NO_THROW({ TFileStream probe(source, fmOpenRead | fmShareExclusive); });
    // The component is ready for the next decode.
    decoder.OnProgress = nullptr;
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    EXPECT_EQ(dones, 1);
    ExpectHeaderDescribesData(FileBytes(Dir.Path("error.wav")));
}

TEST_F(MP3ToWav, DestroyingADecodingComponentStopsAndWaits) {
    const std::string source = MakeMp3("destroy.mp3", 44100 * 5, 2);
    std::atomic<int32_t> dones{0};
    {
        TMP3ToWav decoder(nullptr);
        decoder.OnDone = [&](TComponent*, bool) { ++dones; };
        decoder.SetInputFile(source);
        decoder.SetOutputFile(Dir.Path("destroyed.wav"));
        decoder.StartDecoding();
    }
    EXPECT_LE(dones, 1);
    // The output file was closed with whatever had been decoded, its header matching it.
    const std::vector<uint8_t> wav = FileBytes(Dir.Path("destroyed.wav"));
    if (!wav.empty())
        ExpectHeaderDescribesData(wav);
    EXPECT_NO_THROW({ TFileStream probe(source, fmOpenRead | fmShareExclusive); });
}

TEST_F(MP3ToWav, MissingLibraryRefusesTheComponent) {
    MAD::LibraryFileName = "libqpx-no-such-library.so.0";
    MAD::LoadLibrary();
    try {
        TMP3ToWav decoder(nullptr);
        ADD_FAILURE() << "created without its library";
    } catch (const EAudioException&) {
        ADD_FAILURE() << "the pipeline's class instead of the general one";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "MADLib.dll library could not be loaded.");
    }
    MAD::LibraryFileName = "libmad.so.0";
    MAD::LoadLibrary();
    EXPECT_NO_THROW(TMP3ToWav(nullptr));
}

} // namespace

namespace {

// Sign changes of the left channel per second of Frames frames from First on.
double Crossings(const TWavData& Wav, int32_t First, int32_t Frames) {
    int32_t count = 0;
    for (int32_t i = First + 1; i < First + Frames; ++i)
        count += (Wav.Samples[2 * static_cast<size_t>(i)] < 0) !=
                 (Wav.Samples[2 * static_cast<size_t>(i) - 2] < 0);
    return count * static_cast<double>(Wav.SampleRate) / Frames;
}

// Joined files of two rates: the second part is resampled to the first part's rate, never written at its
// speed.
TEST_F(MP3ToWav, AStreamThatChangesItsRateIsResampledToItsFirstRate) {
    struct TCase {
        const char* Name;
        int32_t FirstRate;
        TMP3SampleRate First;
        int32_t SecondRate;
        TMP3SampleRate Second;
    };
    const std::vector<TCase> cases{
        {"down from 44100 to 22050 Hz", 44100, sr44kHz, 22050, sr22kHz},
        {"up from 22050 to 48000 Hz", 22050, sr22kHz, 48000, sr48kHz},
    };
    for (const TCase& c : cases) {
        TMP3Out encoder(nullptr);
        encoder.SetSampleRate(c.First);
        std::vector<uint8_t> joined = EncodeMp3(encoder, TwoToneFrames(2 * c.FirstRate, 2, c.FirstRate, 440),
                                                2, c.FirstRate, Dir.Path("first.mp3"));
        encoder.SetSampleRate(c.Second);
        const std::vector<uint8_t> second =
            EncodeMp3(encoder, TwoToneFrames(2 * c.SecondRate, 2, c.SecondRate, 660), 2, c.SecondRate,
                      Dir.Path("second.mp3"));
        joined.insert(joined.end(), second.begin(), second.end());
        // The first part again: back at the first rate after the stretch.
        joined.insert(joined.end(), joined.begin(),
                      joined.begin() + static_cast<std::ptrdiff_t>(joined.size() - second.size()));

        const TDecodeResult result = DecodeToMemory(Dir.Write("joined.mp3", joined));
        EXPECT_TRUE(result.DoneCalled) << c.Name;
        const TWavData wav = ParseWav(result.Bytes);
        ExpectHeaderDescribesData(result.Bytes);
        EXPECT_EQ(wav.SampleRate, static_cast<uint32_t>(c.FirstRate)) << c.Name;
        // Six seconds of audio at the first rate, give or take the codec's delay and padding per part.
        EXPECT_NEAR(wav.Frames(), 6 * c.FirstRate, 3 * 2 * 1152 * c.FirstRate / 22050) << c.Name;
        // Each part plays its own tone at its own speed.
        const int32_t half = c.FirstRate / 2;
        EXPECT_NEAR(Crossings(wav, half, half), 880, 30) << c.Name;
        EXPECT_NEAR(Crossings(wav, 2 * c.FirstRate + half, half), 1320, 30) << c.Name;
        EXPECT_NEAR(Crossings(wav, 4 * c.FirstRate + half, half), 880, 30) << c.Name;
    }
}

// A free-format stream (no bitrate index in its headers) of three seconds of 440 Hz, made with LAME itself.
std::vector<uint8_t> FreeFormatMp3() {
    lame::LoadLameLibrary();
    lame_t flags = lame::lame_init();
    lame::lame_set_in_samplerate(flags, 44100);
    lame::lame_set_num_channels(flags, 2);
    lame::lame_set_bWriteVbrTag(flags, 0);
    lame::lame_set_free_format(flags, 1);
    lame::lame_set_brate(flags, 200);
    EXPECT_GE(lame::lame_init_params(flags), 0);
    std::vector<int16_t> pcm = TwoToneFrames(3 * 44100, 2, 44100, 440);
    std::vector<uint8_t> mp3(1 << 20);
    int n = lame::lame_encode_buffer_interleaved(flags, pcm.data(), 3 * 44100, mp3.data(),
                                                 static_cast<int>(mp3.size()));
    n += lame::lame_encode_flush(flags, mp3.data() + n, static_cast<int>(mp3.size()) - n);
    lame::lame_close(flags);
    lame::UnloadLameLibrary();
    mp3.resize(static_cast<size_t>(n));
    return mp3;
}

// Junk before the first frame is passed over and a free-format stream decodes, each at its true rate.
TEST_F(MP3ToWav, StreamsBehindJunkAndFreeFormatStreamsDecode) {
    TMP3Out encoder(nullptr);
    encoder.SetSampleRate(sr44kHz);
    const std::vector<uint8_t> plain =
        EncodeMp3(encoder, TwoToneFrames(3 * 44100, 2, 44100, 440), 2, 44100, Dir.Path("plain.mp3"));
    const std::vector<uint8_t> free = FreeFormatMp3();
    ASSERT_EQ(free[2] >> 4, 0); // the bitrate index of a free-format frame
    // Noise that holds false frame headers: alone, libmad takes one of them for an 8000 Hz first frame
    // (seed 1), or loses half the stream after them (seed 2).
    const auto noise = [](uint32_t Seed) {
        std::mt19937 random(Seed);
        std::vector<uint8_t> bytes(500000);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        return bytes;
    };
    const auto behind = [](std::vector<uint8_t> Junk, const std::vector<uint8_t>& Stream) {
        Junk.insert(Junk.end(), Stream.begin(), Stream.end());
        return Junk;
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    const std::vector<TCase> cases{
        {"a megabyte of zeros", behind(std::vector<uint8_t>(1 << 20, 0), plain)},
        {"noise that looks like an 8000 Hz frame", behind(noise(1), plain)},
        {"noise that makes the decoder lose its way", behind(noise(2), plain)},
        {"free format", free},
        {"free format behind noise", behind(noise(1), free)},
    };
    for (const TCase& c : cases) {
        const TDecodeResult result = DecodeToMemory(Dir.Write("junk.mp3", c.Bytes));
        EXPECT_TRUE(result.DoneCalled) << c.Name;
        const TWavData wav = ParseWav(result.Bytes);
        EXPECT_EQ(wav.SampleRate, 44100u) << c.Name;
        EXPECT_EQ(wav.Channels, 2) << c.Name;
        EXPECT_NEAR(wav.Frames(), 3 * 44100, 3 * 1152) << c.Name;
        EXPECT_NEAR(Crossings(wav, 22050, 44100), 880, 20) << c.Name;
    }
}

} // namespace

namespace {

// Hours of MP3 that are never stored: a run of self-contained frames repeated past 2^32 bytes of PCM,
// decoded into a stream that keeps only the header.
TEST_F(MP3ToWav, HoursOfAudioDecodeToTheirFullLengthInAnRf64Header) {
    if (UnderThreadSanitizer())
        GTEST_SKIP() << "hours of audio under ThreadSanitizer";
    TMP3Out encoder(nullptr);
    encoder.SetBitRate(br32);
    encoder.SetSampleRate(sr48kHz);
    const std::vector<uint8_t> block = SelfContainedMp3Frames(
        EncodeMp3(encoder, TwoToneFrames(48000, 2, 48000, 440), 2, 48000, Dir.Path("block.mp3")));
    ASSERT_FALSE(block.empty());
    const int64_t blockPcm = Mp3FrameCount(block) * Mp3SamplesPerFrame(block) * 4;
    const int64_t repeats = (int64_t{1} << 32) / blockPcm + 10;
    const int64_t data = repeats * blockPcm; // 6 h 13 min
    TRepeatedStream input({}, block, repeats);
    TDiscardingStream output;
    TMP3ToWav decoder(nullptr);
    std::atomic<bool> success{false};
    decoder.OnDone = [&](TComponent*, bool Success) { success = Success; };
    decoder.AssignInputStream(&input);
    decoder.AssignOutputStream(&output);
    decoder.StartDecoding();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }, std::chrono::minutes(10)));
    EXPECT_TRUE(success);
    EXPECT_EQ(decoder.DecodeError(), "");

    output.SetPosition(0);
    const TWaveHeader header = ReadWaveHeader(output);
    ASSERT_TRUE(header.DataFound);
    EXPECT_TRUE(header.Rf64);
    EXPECT_EQ(header.DataSize, static_cast<uint64_t>(data));
    EXPECT_EQ(header.StatedFrames(), static_cast<uint64_t>(data / 4));
    EXPECT_EQ(output.Size(), header.DataStart + data);
    // One piece of the input and one frame of PCM at a time: nothing near the gigabytes that pass.
    EXPECT_LT(PeakResidentBytes(), int64_t{512} << 20);
}

// What the lame program makes of Frames frames of the two tones, with its options.
std::string LameProgramMp3(const TScratchDir& Dir, const std::string& Lame, const std::string& Name,
                           int32_t Frames, int32_t Channels, int32_t SampleRate,
                           const std::vector<std::string>& Options) {
    const std::string raw =
        Dir.Write(Name + ".raw", PcmBytes(TwoToneFrames(Frames, Channels, SampleRate, 440)));
    std::vector<std::string> arguments{Lame,
                                       "--quiet",
                                       "-r",
                                       "--bitwidth",
                                       "16",
                                       "--signed",
                                       "--little-endian",
                                       "-s",
                                       SampleRate % 1000 == 0 ? std::to_string(SampleRate / 1000)
                                                              : std::to_string(SampleRate / 1000.0),
                                       "-m",
                                       Channels == 1 ? "m" : "j"};
    arguments.insert(arguments.end(), Options.begin(), Options.end());
    arguments.push_back(raw);
    arguments.push_back(Dir.Path(Name));
    EXPECT_EQ(RunProgram(arguments), 0);
    return Dir.Path(Name);
}

// lame's LAME tag gives its delay and padding: the decode has exactly the frames lame was given, in the
// header too; without the tag (-t) every frame is decoded and nothing is trimmed.
TEST_F(MP3ToWav, LameTagMakesTheDecodeExactAndWithoutItNothingIsTrimmed) {
    const std::string lame = FindProgram("lame");
    if (lame.empty())
        GTEST_SKIP() << "lame is not installed";
    struct TCase {
        const char* Name;
        int32_t Frames, Channels, SampleRate;
        std::vector<std::string> Options;
    };
    const std::vector<TCase> cases{
        {"cbr.mp3", 441000, 2, 44100, {"-b", "128"}},      {"vbr.mp3", 100001, 2, 44100, {"-V", "4"}},
        {"mono.mp3", 30000, 1, 48000, {"-b", "64"}},       {"low.mp3", 22050, 1, 22050, {"-V", "6"}},
        {"crc.mp3", 50000, 2, 44100, {"-b", "160", "-p"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string tagged =
            LameProgramMp3(Dir, lame, c.Name, c.Frames, c.Channels, c.SampleRate, c.Options);
        const TDecodeResult decoded = DecodeToMemory(tagged);
        ASSERT_TRUE(decoded.Success);
        ExpectHeaderDescribesData(decoded.Bytes);
        const TWavData wav = ParseWav(decoded.Bytes);
        EXPECT_EQ(wav.Frames(), c.Frames);
        EXPECT_GT(
            BestCorrelation(TwoToneFrames(c.Frames, c.Channels, c.SampleRate, 440), c.Channels, 0, wav, 0, 8),
            0.95);

        std::vector<std::string> untagged = c.Options;
        untagged.push_back("-t");
        const std::string plain = LameProgramMp3(Dir, lame, std::string("t_") + c.Name, c.Frames, c.Channels,
                                                 c.SampleRate, untagged);
        const TDecodeResult whole = DecodeToMemory(plain);
        ASSERT_TRUE(whole.Success);
        ExpectHeaderDescribesData(whole.Bytes);
        const size_t frames = Mp3Frames(FileBytes(plain)).size();
        EXPECT_EQ(ParseWav(whole.Bytes).Frames(),
                  static_cast<int32_t>(frames) * (c.SampleRate < 32000 ? 576 : 1152));
    }
}

// A stream of nothing but lame's Info frame has no audio: no data, and no success.
TEST_F(MP3ToWav, InfoFrameAloneIsNoAudio) {
    std::vector<uint8_t> bytes = FileBytes(MakeMp3("short.mp3", 44100, 2));
    const TMp3Frame info = Mp3Frames(bytes).at(0);
    ASSERT_TRUE(XingHeader(bytes, info).Found);
    bytes.resize(info.Offset + info.Length);
    const TDecodeResult decoded = DecodeToMemory(Dir.Write("info_only.mp3", bytes));
    EXPECT_TRUE(decoded.DoneCalled);
    EXPECT_FALSE(decoded.Success);
    EXPECT_TRUE(decoded.Bytes.empty());
}

} // namespace

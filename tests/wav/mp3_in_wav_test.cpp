// MPEG layer 3 data in WAV files: the reader delivers the PCM that the MP3 decoder makes of the same MP3,
// decoding it as it reads, with ranges, seeking and Loop over it; the files it cannot convert deliver no
// data; the converter's chunk window and PCM image; the compression manager's suggestion and conversion.
#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/mad_library.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "fileinfo/mpeg_vbr_header.h"
#include "platform/numbers.h"
#include "support/adpcm_formats.h"
#include "support/generated_streams.h"
#include "support/mp3_fixture.h"
#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"
#include "support/wav_image.h"
#include "wav/acm.h"
#include "wav/wave_converter.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// An MP3 made by the program's encoder, and what its decoder makes of it.
struct TMp3 {
    int32_t Channels = 0;
    int32_t SampleRate = 0;
    int32_t Kbps = 0;
    std::string Path;
    std::vector<uint8_t> Bytes;
    std::vector<uint8_t> Pcm; // the decoder's data, after its 44-byte header
    // Bytes of one 16-bit PCM frame: 4 for stereo, 2 for mono. The tests divide PCM sizes by it to
    // get the frame counts that "fact" chunks and TotalSamples hold.
    int32_t BlockAlign() const { return Channels * 2; }
};

// The PCM data TMP3ToWav decodes from the MP3 file at Path.
std::vector<uint8_t> DecodeWithMp3ToWav(const std::string& Path) {
    // The stream is declared before the decoder, so it is destroyed after it and outlives any
    // writing to it.
    TMemoryStream stream;
    TMP3ToWav decoder(nullptr);
    decoder.SetInputFile(Path);
    decoder.AssignOutputStream(&stream);
    decoder.StartDecoding();
    // StartDecoding does not wait for the decoding, so the stream may be looked at only once
    // IsDecoding is false.
    EXPECT_TRUE(WaitUntil([&] { return !decoder.IsDecoding(); }));
    // With less than a whole header in the stream, the start pointer below would lie past the end
    // pointer. An empty result stands for a decode that made nothing, and callers check for it
    // before they compare.
    if (stream.Size() < 44)
        return {};
    return {stream.Memory() + 44, stream.Memory() + stream.Size()};
}

// Within a WAV file the frames are decoded as they come, without the LAME tag's trimming; an Info frame is
// no audio to either decoder. The MP3 decoder decodes the same when the stream has no Info frame.
std::vector<uint8_t> WithoutHeaderFrame(std::vector<uint8_t> Bytes) {
    // Works on its own copy, so the caller's MP3 keeps its header frame. Only the first frame
    // found is looked at, and just that frame is cut out; bytes before it and after it stay.
    const auto size = static_cast<int64_t>(Bytes.size());
    const TMpegStreamStart start = FindMpegStream(Bytes.data(), size, 0, size, true);
    // A negative offset means that no MPEG stream was found. The bytes then come back unchanged,
    // as they do when the first frame is ordinary audio.
    if (start.Offset >= 0 && IsMpegHeaderFrame(Bytes.data() + start.Offset, size - start.Offset))
        Bytes.erase(Bytes.begin() + start.Offset, Bytes.begin() + start.Offset + start.Header.Length);
    return Bytes;
}

// Encodes 1.5 seconds of noise and decodes it again to get the reference PCM. Bytes keeps
// everything the encoder wrote, while Pcm comes from a copy without the header frame, since that
// is what a reader of the WAV file is expected to deliver.
TMp3 MakeMp3(const TScratchDir& Dir, int32_t Channels, int32_t SampleRate, TMP3BitRate BitRate,
             int32_t Kbps) {
    TMp3 mp3;
    mp3.Channels = Channels;
    mp3.SampleRate = SampleRate;
    mp3.Kbps = Kbps;
    // The name is made of the channels and the rate alone, for example "2_44100.mp3". Another MP3
    // of the same shape at a different bit rate replaces the file, so tests take Bytes and Pcm
    // from memory and do not reread Path.
    mp3.Path = Dir.Path(std::to_string(Channels) + "_" + std::to_string(SampleRate) + ".mp3");
    // One and a half seconds: 66150 frames at 44100 Hz, 33075 at 22050 Hz.
    TPcmSource source(nullptr, NoiseFrames(SampleRate * 3 / 2, Channels, 7, 9000), Channels, SampleRate);
    TMP3Out encoder(nullptr);
    encoder.SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::JOINT_STEREO);
    encoder.SetBitRate(BitRate);
    // Every rate but 22050 is encoded as 44100 Hz, so a caller asking for a third rate needs a new
    // case here.
    encoder.SetSampleRate(SampleRate == 22050 ? sr22kHz : sr44kHz);
    // The tag after the frames is no audio to either decoder.
    encoder.SetId3TagTitle("Within a WAV file");
    mp3.Bytes = EncodeMp3(encoder, source, mp3.Path);
    mp3.Pcm = DecodeWithMp3ToWav(Dir.Write("untagged.mp3", WithoutHeaderFrame(mp3.Bytes)));
    return mp3;
}

// The "fmt " of MPEG layer 3 data as encoders write it: the 18 bytes and the 12 extra ones.
TWavFormat Mp3Format(int32_t Channels, int32_t SampleRate, int32_t Kbps) {
    TWavFormat format;
    format.FormatTag = 85;
    format.Channels = static_cast<uint16_t>(Channels);
    format.SampleRate = static_cast<uint32_t>(SampleRate);
    // Kilobits per second to bytes per second: 1000 / 8 = 125, so 128 kbps gives 16000.
    format.ByteRate = static_cast<uint32_t>(Kbps * 125);
    format.BlockAlign = 1;
    format.BitsPerSample = 0;
    // Counts the bytes that follow it: 2 + 4 + 2 + 2 + 2 = 12. Together with these two bytes and
    // the 16 fixed ones the body is 30 bytes long.
    PutLE16(format.Extra, 12); // cbSize
    PutLE16(format.Extra, 1);  // wID
    PutLE32(format.Extra, 2);  // fdwFlags
    // The whole bytes of one frame: 144000 * 128 / 44100 = 417, rounded down. A rate of 0 is one
    // of the cases for the suggestion test and must not be divided by.
    PutLE16(format.Extra,
            static_cast<uint16_t>(SampleRate == 0 ? 0 : 144000 * Kbps / SampleRate)); // nBlockSize
    PutLE16(format.Extra, 1);                                                         // nFramesPerBlock
    PutLE16(format.Extra, 1393);                                                      // nCodecDelay
    return format;
}

std::vector<uint8_t> Mp3Wav(const TMp3& Mp3) {
    // The "fact" count is taken from the decoded PCM, not from the 1.5 seconds that went into the
    // encoder. So the length the file states is exactly what a run delivers, and the tests can
    // compare the two.
    return TWavImage()
        .Format(Mp3Format(Mp3.Channels, Mp3.SampleRate, Mp3.Kbps))
        .Chunk("fact", FactBody(static_cast<uint32_t>(Mp3.Pcm.size() / Mp3.BlockAlign())))
        .Data(Mp3.Bytes)
        .Bytes();
}

// Both MP3s are encoded and decoded once for the whole suite and shared by its tests, which must
// therefore leave them unchanged. One is stereo and one mono, so the bytes per frame differ (4 and
// 2) and a mix-up of bytes and frames shows.
class Mp3InWav : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come first: MakeMp3 below already encodes and decodes.
        LoadCodecLibraries();
        Dir = std::make_unique<TScratchDir>();
        Stereo = std::make_unique<TMp3>(MakeMp3(*Dir, 2, 44100, br128, 128));
        Mono = std::make_unique<TMp3>(MakeMp3(*Dir, 1, 22050, br32, 32));
    }
    static void TearDownTestSuite() {
        Mono.reset();
        Stereo.reset();
        // The directory goes last, after the MP3s whose files lie in it.
        Dir.reset();
    }

    static inline std::unique_ptr<TScratchDir> Dir;
    static inline std::unique_ptr<TMp3> Stereo;
    static inline std::unique_ptr<TMp3> Mono;
};

// Tries to open the file for itself alone, which fails while a reader has it open. The stream
// closes on return, so asking leaves no hold behind. Any EFOpenError counts as held, so the file
// must exist for the answer to mean something.
bool NoOneHolds(const std::string& Path) {
    try {
        TFileStream exclusive(Path, fmOpenReadWrite | fmShareExclusive);
        return true;
    } catch (const EFOpenError&) {
        return false;
    }
}

TEST_F(Mp3InWav, OpensAsThePcmTheMp3DecoderMakesOfTheSameMp3) {
    for (const TMp3* mp3 : {Stereo.get(), Mono.get()}) {
        SCOPED_TRACE(mp3->Path);
        // Guards the comparisons below: if decoding had failed, two empty results would be equal
        // and the test would pass without testing anything.
        ASSERT_GT(mp3->Pcm.size(), 20000u);
        const std::vector<uint8_t> image = Mp3Wav(*mp3);
        const std::string path = Dir->Write("mp3.wav", image);
        TProbeWaveIn reader(nullptr);
        reader.SetFileName(path);
        EXPECT_EQ(reader.Channels(), mp3->Channels);
        EXPECT_EQ(reader.SampleRate(), mp3->SampleRate);
        EXPECT_EQ(reader.BitsPerSample(), 16);
        EXPECT_EQ(reader.DurationSeconds(), 2); // 1.5 s and the codec's delay
        // The format and the duration were asked for outside a run, and nothing may stay open
        // after that.
        EXPECT_EQ(reader.OpenCount, 0);

        reader.BeginReading();
        EXPECT_EQ(reader.WavType(), wtACM);
        // The MPEG data is decoded where it stands in the file (before a pad byte after an odd size).
        EXPECT_EQ(reader.DataOffset,
                  static_cast<int64_t>(image.size() - mp3->Bytes.size() - mp3->Bytes.size() % 2));
        // The exact decoded size is known as soon as the run begins, before any data is read,
        // because the "fact" count states it.
        EXPECT_EQ(reader.Size(), static_cast<int32_t>(mp3->Pcm.size()));
        EXPECT_EQ(reader.TotalSamples, static_cast<int32_t>(mp3->Pcm.size()) / mp3->BlockAlign());
        // The file is held from BeginReading to EndReading and no longer, even when nothing was
        // read in between.
        EXPECT_FALSE(NoOneHolds(path));
        reader.EndReading();
        EXPECT_TRUE(NoOneHolds(path));

        // A second run on the same reader. Pieces of 5000 bytes do not line up with the 4608 bytes
        // that a stereo frame of 1152 samples decodes to, so reads have to stop and resume inside
        // decoded frames.
        EXPECT_EQ(ReadAll(reader, 5000), mp3->Pcm);
        EXPECT_EQ(reader.OpenCount, 0);
        EXPECT_TRUE(NoOneHolds(path));
    }
}

TEST_F(Mp3InWav, AssignedStreamIsTheSourceAgainAfterEachRun) {
    const std::vector<uint8_t> image = Mp3Wav(*Stereo);
    TImageStream stream(image);
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    // The second run finds its header only if the first one put the stream back, both as the
    // reader's source and at its starting position.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(ReadAll(reader), Stereo->Pcm);
        EXPECT_EQ(reader.Stream(), &stream);
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(stream.Bytes(), image);
    }
}

TEST_F(Mp3InWav, RangesSeekingAndLoopWorkOnTheDecodedPcm) {
    const std::string path = Dir->Write("range.wav", Mp3Wav(*Stereo));
    const std::vector<uint8_t>& pcm = Stereo->Pcm;
    {
        TProbeWaveIn reader(nullptr);
        reader.SetFileName(path);
        // Samples count PCM frames, 4 bytes each here. Start 1000 is byte 4000, and the end 3500
        // is exclusive: 2500 frames, or 10000 bytes.
        reader.SetStartSample(1000);
        reader.SetEndSample(3500);
        // 999 is no multiple of 4, so the pieces also split single frames.
        EXPECT_EQ(ReadAll(reader, 999), Slice(pcm, 4000, 10000));
        // An end of -1 means up to the end of the data. The start of 1000 is still in force, so
        // the run lacks just the first 4000 bytes.
        reader.SetEndSample(-1);
        EXPECT_EQ(ReadAll(reader), Slice(pcm, 4000, pcm.size() - 4000));
    }
    {
        TProbeWaveIn reader(nullptr);
        reader.SetFileName(path);
        reader.SetLoop(true);
        // Two full passes and 1000 bytes of a third, so the jump from the end back to the start is
        // crossed twice.
        const size_t wanted = 2 * pcm.size() + 1000;
        std::vector<uint8_t> looped(wanted);
        reader.BeginReading();
        // With Loop on the data has no end, so the test stops by its own count. ReadAll would not
        // return here.
        for (size_t got = 0; got < wanted;) {
            const int32_t n = reader.ReadData(looped.data() + got,
                                              static_cast<int32_t>(std::min<size_t>(wanted - got, 7000)));
            // A read of nothing would leave the count where it is and the loop would never finish,
            // so it ends the test at once.
            ASSERT_GT(n, 0) << "after " << got << " bytes";
            got += static_cast<size_t>(n);
        }
        reader.EndReading();
        std::vector<uint8_t> expected = pcm;
        expected.insert(expected.end(), pcm.begin(), pcm.end());
        expected.insert(expected.end(), pcm.begin(), pcm.begin() + 1000);
        // Any gap, repeated piece or leftover decoder state at the seams would make the passes
        // differ from plain copies of the PCM.
        EXPECT_EQ(looped, expected);
        EXPECT_EQ(reader.OpenCount, 0);
        EXPECT_TRUE(NoOneHolds(path));
    }
}

TEST_F(Mp3InWav, DataChunkClaimingMoreThanTheFileHoldsDeliversWhatIsThere) {
    // The cut falls inside a frame: at 417 or 418 bytes each, eleven frames take at most 4598
    // bytes and twelve at least 5004.
    const std::vector<uint8_t> head = Slice(Stereo->Bytes, 0, 5000);
    const std::vector<uint8_t> image = TWavImage()
                                           .Format(Mp3Format(2, 44100, 128))
                                           .Chunk("fact", FactBody(44100))
                                           .Raw({'d', 'a', 't', 'a', 0xF0, 0xFF, 0xFF, 0xFF})
                                           .Raw(head)
                                           .Bytes();
    TWaveConverter converter;
    TImageStream stream(image);
    converter.LoadRiffStream(stream);
    // The chunk claims 0xFFFFFFF0 bytes, but the size is cut down to the 5000 that are there.
    EXPECT_EQ(converter.Size(), 5000);
    EXPECT_EQ(converter.Position(), 0);

    // The same cut bytes go through the MP3 decoder, so the expected PCM already reflects how it
    // treats the incomplete last frame.
    const std::vector<uint8_t> expected =
        DecodeWithMp3ToWav(Dir->Write("head.mp3", WithoutHeaderFrame(head)));
    ASSERT_GT(expected.size(), 0u);
    // The converter has read from this stream, and the reader needs it at the start of the RIFF
    // header.
    stream.SetPosition(0);
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    // The "fact" chunk states 44100 frames, far more than twelve MPEG frames of 1152 can give. The
    // run ends with the data, not with that count.
    EXPECT_EQ(ReadAll(reader), expected);
    EXPECT_EQ(reader.DataOffset, static_cast<int64_t>(image.size() - head.size()));
}

// Sets the library's loaded flag aside, as when libmad could not be loaded.
class TWithoutMad {
public:
    TWithoutMad() : FSaved(MAD::LibraryLoaded) { MAD::LibraryLoaded = false; }
    // Puts back the value found, not simply true, and does so however the scope is left, so later
    // tests see the flag as it was.
    ~TWithoutMad() { MAD::LibraryLoaded = FSaved; }

private:
    bool FSaved;
};

TEST_F(Mp3InWav, FilesItCannotConvertAreRefusedWhenTheirRunBegins) {
    // Takes the image by value and overwrites the ids at bytes 0 to 3 and 8 to 11. The RIFF size
    // between them stays, so the case of the letters is the only difference.
    auto withIds = [](std::vector<uint8_t> Image, const char* Riff, const char* Wave) {
        std::memcpy(&Image[0], Riff, 4);
        std::memcpy(&Image[8], Wave, 4);
        return Image;
    };
    auto withFormat = [&](const TWavFormat& Format) {
        return TWavImage().Format(Format).Chunk("fact", FactBody(66150)).Data(Stereo->Bytes).Bytes();
    };
    TWavFormat longRecord = Mp3Format(2, 44100, 128);
    longRecord.Extra.resize(130 - 16, 0); // a body of 130 bytes
    TWavFormat threeChannels = Mp3Format(2, 44100, 128);
    threeChannels.Channels = 3;
    // The format record and the frames contradict each other here. Each is acceptable alone, so
    // the refusal has to come from comparing them.
    TWavFormat mono = Mp3Format(1, 44100, 128); // the frames are stereo
    // Some writers put 16 here; what the file holds is still no PCM.
    TWavFormat sixteenBits = Mp3Format(2, 44100, 128);
    sixteenBits.BitsPerSample = 16;
    std::vector<uint8_t> leading(100, 0x33);
    const std::vector<uint8_t> image = Mp3Wav(*Stereo);
    leading.insert(leading.end(), image.begin(), image.end());
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Image;
        // True for the cases whose file is fine, or nearly so, and where the missing decoder is
        // the reason for the refusal.
        bool WithoutMad = false;
    };
    const std::vector<TCase> cases{
        {"lower-case RIFF and WAVE", withIds(image, "riff", "wave")},
        {"upper-case fmt, fact and data", TWavImage()
                                              .Chunk("FMT ", FormatBody(Mp3Format(2, 44100, 128)))
                                              .Chunk("FACT", FactBody(66150))
                                              .Chunk("DATA", Stereo->Bytes)
                                              .Bytes()},
        {"mixed-case RIFF", withIds(image, "RIFf", "WAVE")},
        {"bytes before RIFF", leading},
        {"format record above 129 bytes", withFormat(longRecord)},
        {"three channels", withFormat(threeChannels)},
        {"no MPEG sampling rate", withFormat(Mp3Format(2, 44000, 128))},
        {"frames of another channel count", withFormat(mono)},
        {"frames of another rate", withFormat(Mp3Format(2, 48000, 128))},
        {"no MPEG frames", TWavImage()
                               .Format(Mp3Format(2, 44100, 128))
                               .Chunk("fact", FactBody(100))
                               .Data(std::vector<uint8_t>(3000, 0x5A))
                               .Bytes()},
        {"no data chunk body",
         TWavImage().Format(Mp3Format(2, 44100, 128)).Chunk("fact", FactBody(100)).Data({}).Bytes()},
        {"libmad missing", image, true},
        {"libmad missing, 16 bits declared", withFormat(sixteenBits), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Lives for one pass of the loop and is declared before the reader, so the reader is
        // destroyed while the flag is still off and the next case starts with it restored.
        std::unique_ptr<TWithoutMad> withoutMad;
        if (c.WithoutMad)
            withoutMad = std::make_unique<TWithoutMad>();
        TImageStream stream(c.Image);
        TProbeWaveIn reader(nullptr);
        reader.AssignInputStream(&stream);
        try {
            reader.BeginReading();
            // Records the failure without leaving the test, so the state checks below and the
            // remaining cases still run.
            ADD_FAILURE() << "BeginReading accepted a file it cannot decode";
        } catch (const EAudioException& E) {
            EXPECT_NE(std::string(E.what()).find("could not be decoded"), std::string::npos) << E.what();
        }
        // A refused start must look as if no run had been tried: not busy, nothing left open and
        // the stream back at 0, where the caller assigned it.
        EXPECT_FALSE(reader.Busy());
        EXPECT_EQ(reader.WavType(), wtUnsupported);
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(reader.OpenCount, 0);
    }
}

// The length is the "fact" count, or without one the data over the byte rate; either only estimates what
// the data decodes to, and a run delivers all of it.
TEST_F(Mp3InWav, StatedLengthIsTheSizeAndTheRunEndsWhereTheDataEnds) {
    // Without a "fact" chunk the length comes from 16000 bytes per second: 24000 bytes of MP3
    // would be 24000 * 44100 / 16000 = 66150 frames, or 264600 bytes. The division comes before
    // the factor 4, so the size is a whole number of frames.
    const auto bytes = static_cast<int64_t>(Stereo->Bytes.size());
    const int64_t frames = static_cast<int64_t>(Stereo->Pcm.size()) / 4;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Image;
        // The PCM bytes the reader should state, which in these cases need not be what it
        // delivers.
        int64_t Size;
    };
    const std::vector<TCase> cases{
        {"no fact chunk", TWavImage().Format(Mp3Format(2, 44100, 128)).Data(Stereo->Bytes).Bytes(),
         bytes * 44100 / 16000 * 4},
        {"a fact count of half the frames",
         TWavImage()
             .Format(Mp3Format(2, 44100, 128))
             .Chunk("fact", FactBody(static_cast<uint32_t>(frames / 2)))
             .Data(Stereo->Bytes)
             .Bytes(),
         frames / 2 * 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageStream stream(c.Image);
        TProbeWaveIn reader(nullptr);
        reader.AssignInputStream(&stream);
        EXPECT_EQ(reader.Channels(), 2);
        EXPECT_EQ(reader.WavType(), wtACM);
        reader.BeginReading();
        EXPECT_EQ(reader.Size(), c.Size);
        reader.EndReading();
        // A full run after the one that only looked at the size. In the second case it delivers
        // about twice the stated Size, so Size must not be used to cut off the reading.
        EXPECT_EQ(ReadAll(reader), Stereo->Pcm);
        EXPECT_EQ(stream.Position(), 0);
    }
}

// Hours of MPEG layer 3 in a WAV file that is never stored: a run of self-contained frames repeated past
// 2^31 bytes of PCM, read to its end with the length its "fact" count states, one frame held at a time.
TEST_F(Mp3InWav, HoursOfAudioAreDecodedToTheirEndInBoundedMemory) {
    if (UnderThreadSanitizer())
        GTEST_SKIP() << "hours of audio under ThreadSanitizer";
    // Layer 3 frames may take bits from the frames before them. Only frames that do without can be
    // repeated, since the last of the block is followed directly by the first.
    const std::vector<uint8_t> block = SelfContainedMp3Frames(MakeMp3(*Dir, 2, 44100, br32, 32).Bytes);
    ASSERT_FALSE(block.empty());
    const int64_t blockPcm = Mp3FrameCount(block) * Mp3SamplesPerFrame(block) * 4;
    // The division rounds down and so loses less than one block; the ten extra ones put the total
    // past 2^31 for certain.
    const int64_t repeats = (int64_t{1} << 31) / blockPcm + 10;
    const int64_t data = repeats * blockPcm; // 3 h 23 min
    const int64_t mp3Bytes = repeats * static_cast<int64_t>(block.size());
    // Builds everything up to the MP3 data. The "data" chunk is given its size but no body, as the
    // stream supplies the repeated frames after it.
    auto head = [&](uint32_t RiffSize) {
        return TWavImage()
            .Format(Mp3Format(2, 44100, 32))
            .Chunk("fact", FactBody(static_cast<uint32_t>(data / 4)))
            .Chunk("data", {}, static_cast<uint32_t>(mp3Bytes))
            .RiffSize(RiffSize)
            .Bytes();
    };
    // The RIFF size is a field of fixed width, so a header built with 0 has the final length. It
    // is measured first and then built again with the real size, which leaves out the 8 bytes of
    // the RIFF id and the size itself.
    const auto headSize = static_cast<int64_t>(head(0).size());
    TRepeatedStream stream(head(static_cast<uint32_t>(headSize - 8 + mp3Bytes)), block, repeats);
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    EXPECT_EQ(reader.Channels(), 2);
    // 176400 is the bytes per second of the PCM: 44100 frames of 4 bytes.
    EXPECT_EQ(reader.DurationSeconds(), RoundHalfEven(static_cast<double>(data) / 176400));
    reader.BeginReading();
    EXPECT_EQ(reader.WavType(), wtACM);
    EXPECT_EQ(reader.Size(), data);
    EXPECT_EQ(reader.TotalSamples, data / 4);
    // One small buffer is reused for the whole run and only the byte count is kept. Collecting the
    // PCM would itself break the memory limit checked at the end.
    std::vector<uint8_t> piece(16384);
    int64_t total = 0;
    for (int32_t n; (n = reader.ReadData(piece.data(), static_cast<int32_t>(piece.size()))) > 0;)
        total += n;
    reader.EndReading();
    EXPECT_EQ(total, data);
    // Holding the decoded PCM would take more than 2 GiB, four times this limit.
    EXPECT_LT(PeakResidentBytes(), int64_t{512} << 20);
}

std::vector<uint8_t> RecordBytes(const TWaveConverter::TFormatRecord& Record, size_t Count) {
    // Count must not exceed the record's size, as nothing here checks it.
    return {Record.begin(), Record.begin() + static_cast<ptrdiff_t>(Count)};
}

TEST(WaveConverter, LoadRiffStreamLooksForChunkIdsOneByteAtATime) {
    const std::vector<uint8_t> format = FormatBody(Mp3Format(2, 44100, 128));
    // A chunk the walk does not know, holding what reads as a "data" chunk of 4 bytes.
    const std::vector<uint8_t> hidden{'x', 'd', 'a', 't', 'a', 4, 0, 0, 0, 'A', 'B', 'C', 'D', 'y'};
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Image;
        std::vector<uint8_t> Format; // the first bytes of SourceFormat; the rest are zero
        // What the converter must hold after loading: the body of the last "data" found, or
        // nothing.
        std::vector<uint8_t> Data;
    };
    const std::vector<TCase> cases{
        {"fmt, fact and data",
         TWavImage().Chunk("fmt ", format).Chunk("fact", FactBody(9)).Data({1, 2, 3}).Bytes(),
         format,
         {1, 2, 3}},
        {"data inside an unknown chunk",
         TWavImage().Chunk("fmt ", format).Chunk("LIST", hidden).Bytes(),
         format,
         {'A', 'B', 'C', 'D'}},
        {"a later data replaces it",
         TWavImage().Chunk("LIST", hidden).Data({9, 8}).Chunk("fmt ", format).Bytes(),
         format,
         {9, 8}},
        {"short fmt body",
         TWavImage().Chunk("fmt ", Slice(format, 0, 14)).Data({7}).Bytes(),
         Slice(format, 0, 14),
         {7}},
        {"fmt body above 129 bytes",
         TWavImage().Chunk("fmt ", std::vector<uint8_t>(130, 0x11)).Data({7}).Bytes(),
         {},
         {7}},
        {"empty data", TWavImage().Chunk("fmt ", format).Data({}).Bytes(), format, {}},
        {"upper-case fmt and data", TWavImage().Chunk("FMT ", format).Chunk("DATA", {5, 5}).Bytes(), {}, {}},
        {"lower-case RIFF",
         [&] {
             std::vector<uint8_t> image = TWavImage().Chunk("fmt ", format).Data({1}).Bytes();
             // A wrong RIFF id stops the loading before any chunk is looked at, so both the format
             // and the data stay empty although the chunks themselves are good.
             image[0] = 'r';
             return image;
         }(),
         {},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageStream stream(c.Image);
        TWaveConverter converter;
        converter.LoadRiffStream(stream);
        // The whole record is compared, padded with zeros, so bytes left over after a short or
        // refused "fmt " body would show.
        EXPECT_EQ(RecordBytes(converter.SourceFormat, TWaveConverter::FormatRecordSize), [&] {
            std::vector<uint8_t> whole = c.Format;
            whole.resize(TWaveConverter::FormatRecordSize, 0);
            return whole;
        }());
        EXPECT_EQ(std::vector<uint8_t>(converter.Memory(), converter.Memory() + converter.Size()), c.Data);
        EXPECT_EQ(converter.Position(), 0);
    }
}

TEST(WaveConverter, SaveRiffStreamWritesThePcmImage) {
    TWaveConverter converter;
    const std::vector<uint8_t> format = FormatBody(PcmFormat(2, 22050, 16));
    std::copy(format.begin(), format.end(), converter.SourceFormat.begin());
    converter.SourceFormat[16] = 0xEE; // beyond the 16 bytes the image takes
    // An odd size on purpose: the expected image ends right after the data, with no pad byte.
    const std::vector<uint8_t> data = PatternBytes(1001);
    converter.Write(data.data(), static_cast<int32_t>(data.size()));
    // A position in the middle of the data. Saving must still write from the first byte and leave
    // this position as it was.
    converter.SetPosition(5);
    TMemoryStream image;
    converter.SaveRiffStream(image);

    std::vector<uint8_t> expected{'R', 'I', 'F', 'F'};
    // The bytes after this field: 4 for "WAVE", 8 + 16 for the "fmt " chunk, 8 for the "data"
    // header and the 1001 of data, 1037 in all.
    PutLE32(expected, 36 + 1001);
    expected.insert(expected.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0});
    expected.insert(expected.end(), format.begin(), format.end());
    expected.insert(expected.end(), {'d', 'a', 't', 'a'});
    PutLE32(expected, 1001);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(std::vector<uint8_t>(image.Memory(), image.Memory() + image.Size()), expected);
    // The image is left just behind its RIFF id and size, not at its end, so a caller who wants to
    // read it has to set the position first.
    EXPECT_EQ(image.Position(), 8);
    EXPECT_EQ(converter.Position(), 5);
}

TEST_F(Mp3InWav, SuggestionIsSixteenBitPcmOfTheSourcesShapeForMpegLayer3Only) {
    uint32_t largest = 0;
    ASSERT_EQ(acmMetrics(ACM_METRIC_MAX_SIZE_FORMAT, &largest), MMSYSERR_NOERROR);
    // A layer 3 format takes 18 + 12 = 30 bytes, and the converter's fixed record has to be large
    // enough for the largest format the manager reports.
    EXPECT_GE(largest, 30u);
    EXPECT_LE(largest, TWaveConverter::FormatRecordSize);

    struct TCase {
        TWavFormat Source;
        bool Suggested;
    };
    TWavFormat adpcm = ImaFormat(2, 44100, 1024);
    const std::vector<TCase> cases{
        {Mp3Format(2, 44100, 128), true},
        {Mp3Format(1, 8000, 8), true},
        {Mp3Format(2, 48000, 320), true},
        {PcmFormat(2, 44100, 16), false},
        {adpcm, false},
        {Mp3Format(0, 44100, 128), false},
        {Mp3Format(3, 44100, 128), false},
        {Mp3Format(2, 44000, 128), false},
        {Mp3Format(2, 0, 128), false},
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> source = FormatBody(c.Source);
        SCOPED_TRACE(std::to_string(c.Source.FormatTag) + " " + std::to_string(c.Source.Channels) + " " +
                     std::to_string(c.Source.SampleRate));
        TWaveConverter::TFormatRecord pcm{};
        // The low byte of the format tag: 1 is PCM. With the WFORMATTAG flag the destination's tag
        // is an input, so it has to be set before the call.
        pcm[0] = 1;
        const MMRESULT result = acmFormatSuggest(source.data(), pcm.data(), TWaveConverter::FormatRecordSize,
                                                 ACM_FORMATSUGGESTF_WFORMATTAG);
        // Any error will do for a refusal; the test does not depend on which one.
        if (!c.Suggested) {
            EXPECT_NE(result, MMSYSERR_NOERROR);
            continue;
        }
        ASSERT_EQ(result, MMSYSERR_NOERROR);
        std::vector<uint8_t> expected = FormatBody(PcmFormat(c.Source.Channels, c.Source.SampleRate, 16));
        // The suggestion fills the 16 bytes of a PCM format, and the rest of the record must still
        // be zero.
        expected.resize(TWaveConverter::FormatRecordSize, 0);
        EXPECT_EQ(RecordBytes(pcm, pcm.size()), expected);
    }
    // Asked for another tag than PCM.
    const std::vector<uint8_t> source = FormatBody(Mp3Format(2, 44100, 128));
    TWaveConverter::TFormatRecord other{};
    other[0] = 2;
    EXPECT_NE(acmFormatSuggest(source.data(), other.data(), TWaveConverter::FormatRecordSize,
                               ACM_FORMATSUGGESTF_WFORMATTAG),
              MMSYSERR_NOERROR);
}

TEST_F(Mp3InWav, ConversionNeedsRoomForTheWholeSourceAndWritesNothingBeyondIt) {
    std::vector<uint8_t> source = FormatBody(Mp3Format(2, 44100, 128));
    // Padded with zeros to the full record, the same shape in which the converter keeps a source
    // format.
    source.resize(TWaveConverter::FormatRecordSize);
    TWaveConverter::TFormatRecord pcm{};
    pcm[0] = 1;
    ASSERT_EQ(acmFormatSuggest(source.data(), pcm.data(), TWaveConverter::FormatRecordSize,
                               ACM_FORMATSUGGESTF_WFORMATTAG),
              MMSYSERR_NOERROR);
    std::vector<uint8_t> mp3 = Stereo->Bytes;
    // The exact size of the decoded PCM, against which the room offered below is one byte short,
    // just enough or generous.
    const uint32_t needed = static_cast<uint32_t>(Stereo->Pcm.size());

    HACMSTREAM stream = nullptr;
    ASSERT_EQ(acmStreamOpen(&stream, source.data(), pcm.data(), ACM_STREAMOPENF_NONREALTIME),
              MMSYSERR_NOERROR);
    uint32_t allowance = 0;
    ASSERT_EQ(acmStreamSize(stream, static_cast<uint32_t>(mp3.size()), &allowance, ACM_STREAMSIZEF_SOURCE),
              MMSYSERR_NOERROR);
    // The manager's answer is only an estimate made before decoding. It may be too large but never
    // too small, or a buffer of that size would be refused.
    EXPECT_GE(allowance, needed);

    for (uint32_t room : {needed - 1, needed, needed + 4096}) {
        SCOPED_TRACE(room);
        // The 64 bytes after the room the header admits to are filled with a pattern, so a write
        // past cbDstLength can be seen without leaving the vector.
        std::vector<uint8_t> destination(room + 64, 0xA5);
        ACMSTREAMHEADER header;
        header.cbStruct = sizeof header;
        header.pbSrc = mp3.data();
        header.cbSrcLength = static_cast<uint32_t>(mp3.size());
        header.pbDst = destination.data();
        header.cbDstLength = room;
        // A header has to be prepared before it is converted, and the refusal must leave it fit
        // for the proper sequence that follows.
        EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
        ASSERT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
        const MMRESULT result = acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
        // Done before the result is looked at, so the header is released on the path that
        // continues with the next size as well.
        EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(Slice(destination, room, 64), std::vector<uint8_t>(64, 0xA5));
        if (room < needed) {
            // One byte too few refuses the whole conversion; there is no partial success to deal
            // with.
            EXPECT_EQ(result, ACMERR_NOTPOSSIBLE);
            continue;
        }
        ASSERT_EQ(result, MMSYSERR_NOERROR);
        // All of the source counts as used, including the header frame and the tag, which give no
        // PCM.
        EXPECT_EQ(header.cbSrcLengthUsed, mp3.size());
        EXPECT_EQ(header.cbDstLengthUsed, needed);
        EXPECT_EQ(Slice(destination, 0, needed), Stereo->Pcm);
    }
    // Closing comes last, when each header prepared on the stream has been unprepared.
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
}

} // namespace

/*
 * Tests the Ogg Vorbis reader against one recording that the suite encodes and decodes once, then
 * shares as static data. Most tests compare a new decode with that first one sample for sample,
 * which works because the loss lies in the encoding; only comparisons with the source or a second
 * encoding use correlation. Each test makes its own reader on the shared file, or on a memory
 * stream with an altered copy of the bytes. The shared data must therefore not be changed by a
 * test.
 */
#include "vorbis_fixture.h"

#include "support/pcm_source.h"
#include "support/pipeline_doubles.h"
#include "support/scratch_files.h"
#include "support/test_signals.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using namespace VorbisTests;

// Ten seconds of stereo at 44100 Hz, encoded once for the suite.
class VorbisInTest : public VorbisTest {
protected:
    static constexpr int32_t Frames = 441000;

    static void SetUpTestSuite() {
        // This function hides the one in the base class, so the codec libraries are loaded only
        // because it is called here, before the first encoder is made.
        VorbisTest::SetUpTestSuite();
        Dir = new TScratchDir;
        // Noise with a tone on top: the noise makes each stretch different, so a decode from a
        // wrong position cannot match by chance.
        Source = new std::vector<int16_t>(NoiseFrames(Frames, 2, 3, 3000));
        const std::vector<int16_t> tone = SineFrames(Frames, 2, 44100, 330, 9000);
        for (size_t i = 0; i < tone.size(); ++i)
            (*Source)[i] = static_cast<int16_t>((*Source)[i] + tone[i]);
        TComponent owner(nullptr);
        auto* pcm = new TPcmSource(&owner, *Source, 2, 44100);
        auto* out = new TVorbisOut(&owner);
        out->SetCompression(0.5f);
        Encoded = new std::vector<uint8_t>(EncodeToMemory(*out, *pcm));
        Path = new std::string(Dir->Write("ten.ogg", *Encoded));
        TVorbisIn reader(nullptr);
        reader.SetFileName(*Path);
        // The reference for the other tests, made by an undisturbed run from the first frame to
        // the last.
        Decoded = new std::vector<int16_t>(DecodeAll(reader));
    }
    // Plain pointers freed here let the scratch folder go with the suite instead of at the end of
    // the program.
    static void TearDownTestSuite() {
        delete Decoded;
        delete Path;
        delete Encoded;
        delete Source;
        delete Dir;
    }

    TVorbisIn* Reader() {
        auto* reader = new TVorbisIn(&Owner);
        reader->SetFileName(*Path);
        return reader;
    }
    // To is exclusive and both count stereo frames: (100, 1100) gives samples 200 to 2199, which
    // are 1000 frames or 4000 bytes.
    static std::vector<int16_t> DecodedFrames(int32_t From, int32_t To) {
        return {Decoded->begin() + 2 * From, Decoded->begin() + 2 * To};
    }

    static inline TScratchDir* Dir = nullptr;
    static inline std::vector<int16_t>* Source = nullptr;
    static inline std::vector<uint8_t>* Encoded = nullptr;
    static inline std::string* Path = nullptr;
    static inline std::vector<int16_t>* Decoded = nullptr;
};

TEST_F(VorbisInTest, TenSecondsOfStereoInPiecesOfAtMost8192Bytes) {
    TVorbisIn* reader = Reader();
    EXPECT_EQ(reader->BitsPerSample(), 16);
    EXPECT_EQ(reader->Channels(), 2);
    EXPECT_EQ(reader->SampleRate(), 44100);
    EXPECT_EQ(reader->DurationSeconds(), 10);

    reader->BeginReading();
    // 441000 frames of two 16-bit channels are 441000 * 4 = 1764000 bytes.
    EXPECT_EQ(reader->Size(), 1764000);
    std::vector<uint8_t> buffer(65536);
    int32_t total = 0;
    int32_t largest = 0;
    for (int32_t n; (n = reader->ReadData(buffer.data(), 65536)) > 0;) {
        // The request is eight times larger than the pieces that come. 1764000 is 215 * 8192 +
        // 2720, so a run of full pieces ends with a short one.
        largest = std::max(largest, n);
        total += n;
        EXPECT_EQ(reader->Position(), total);
        // A query during the run reuses the open stream and leaves the reading where it was.
        if (total == 8192 * 10) {
            EXPECT_EQ(reader->Channels(), 2);
        }
    }
    EXPECT_EQ(largest, 8192);
    EXPECT_EQ(total, 1764000);
    // Reading on after the end keeps giving 0 and is no error until the run is ended.
    EXPECT_EQ(reader->ReadData(buffer.data(), 65536), 0);
    reader->EndReading();

    ASSERT_EQ(Decoded->size(), Source->size());
    EXPECT_GT(Correlation(*Decoded, *Source), 0.95);
    // Small requests are served from the same buffer and give the same data.
    EXPECT_EQ(DecodeAll(*reader, 1000), *Decoded);
}

TEST_F(VorbisInTest, ReadingOutsideARunIsRefused) {
    TVorbisIn* reader = Reader();
    uint8_t buffer[16];
    // The file name is set, but no BeginReading came before, so there is no open stream to read
    // from.
    try {
        reader->ReadData(buffer, 16);
        FAIL() << "no error";
    } catch (const EAudioException& E) {
        EXPECT_EQ(E.Message(), "The Stream is not opened");
    }
}

TEST_F(VorbisInTest, StartAndEndSampleSelectTheFrames) {
    TVorbisIn* reader = Reader();
    reader->SetStartSample(44100);
    std::vector<int16_t> rest = DecodeAll(*reader);
    // The size covers the selected range and still holds after the run: (441000 - 44100) * 4 =
    // 1587600 bytes.
    EXPECT_EQ(reader->Size(), (Frames - 44100) * 4);
    EXPECT_EQ(rest, DecodedFrames(44100, Frames));

    reader->SetStartSample(100);
    reader->SetEndSample(1100);
    // Exact equality shows that seeking lands on the very frame asked for and that the end is
    // exclusive.
    EXPECT_EQ(DecodeAll(*reader), DecodedFrames(100, 1100));
    EXPECT_EQ(reader->Size(), 4000);
    // The range does not shorten the duration of the source.
    EXPECT_EQ(reader->DurationSeconds(), 10);
}

TEST_F(VorbisInTest, LoopStartsOverFromStartSampleWithTheSameRange) {
    TVorbisIn* reader = Reader();
    reader->SetStartSample(100);
    reader->SetEndSample(1100);
    reader->SetLoop(true);
    reader->BeginReading();
    const std::vector<int16_t> range = DecodedFrames(100, 1100);
    std::vector<uint8_t> buffer(4000);
    for (int pass = 0; pass < 3; ++pass) {
        int32_t got = 0;
        while (got < 4000) {
            // Asking only for what is left of the pass keeps one request from reaching into the
            // next, so the buffer can be compared with the range as a whole.
            const int32_t n = reader->ReadData(buffer.data() + got, 4000 - got);
            // Stops the test if the loop ends early; otherwise the while would spin on zeros.
            ASSERT_GT(n, 0) << "pass " << pass;
            got += n;
            // Position starts again at 0 with each pass and does not add up over the loops.
            EXPECT_EQ(reader->Position(), got);
        }
        ASSERT_EQ(std::memcmp(buffer.data(), range.data(), 4000), 0) << "pass " << pass;
    }
    reader->EndReading();
}

TEST_F(VorbisInTest, AnAssignedStreamIsRewoundAndKept) {
    TVorbisIn* reader = Reader();
    const auto stream = MemoryStreamOf(*Encoded);
    reader->AssignInputStream(stream.get());
    // The reader came with a file name; clearing it leaves the assigned stream as the only source.
    reader->SetFileName("");
    EXPECT_EQ(reader->Channels(), 2);
    EXPECT_EQ(stream->Position(), 0);
    // The second run shows that the first left the stream in place and at its beginning.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(DecodeAll(*reader), *Decoded);
        EXPECT_EQ(stream->Position(), 0);
    }
    EXPECT_EQ(stream->Size(), static_cast<int64_t>(Encoded->size()));
}

TEST_F(VorbisInTest, ASourceThatCannotBeDecodedReportsZerosAndRefusesTheRun) {
    const std::string junk = Dir->Write("junk.ogg", std::vector<uint8_t>(5000, 'x'));
    const auto stream = MemoryStreamOf(std::vector<uint8_t>(100, 0));
    struct TCase {
        const char* Name;
        std::string FileName;
        TStream* Stream;
        std::string Message;
    };
    const std::vector<TCase> cases{
        {"not Ogg Vorbis", junk, nullptr, "The file \"" + junk + "\" is not Ogg Vorbis data"},
        {"missing file", Dir->Path("none.ogg"), nullptr,
         "Cannot open file \"" + Dir->Path("none.ogg") + "\""},
        {"stream of zeros", "", stream.get(), "The Ogg Vorbis stream is not Ogg Vorbis data"},
    };
    for (const TCase& c : cases) {
        TVorbisIn* reader = Reader();
        EXPECT_EQ(reader->Channels(), 2) << c.Name; // a good source first: its values must not linger
        reader->SetFileName(c.FileName);
        // For the file cases this assigns null, so the file name decides; for the stream of zeros
        // the name is empty and the stream does.
        reader->AssignInputStream(c.Stream);
        EXPECT_EQ(reader->Channels(), 0) << c.Name;
        EXPECT_EQ(reader->SampleRate(), 0) << c.Name;
        EXPECT_EQ(reader->BitsPerSample(), 0) << c.Name;
        EXPECT_EQ(reader->DurationSeconds(), 0) << c.Name;
        try {
            reader->BeginReading();
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EAudioException& E) {
            // The message is compared up to the expected length, which leaves room for a system
            // reason behind it.
            EXPECT_EQ(E.Message().substr(0, c.Message.size()), c.Message) << c.Name;
        }
        // A BeginReading that failed must not leave a run open, or the reader could not be used
        // again.
        EXPECT_FALSE(reader->Busy()) << c.Name;
        if (c.Stream != nullptr) {
            // The stream is put back at its beginning even after a failed attempt.
            EXPECT_EQ(c.Stream->Position(), 0) << c.Name;
        }

        // A run over it fails instead of ending as if done.
        auto* out = new TVorbisOut(&Owner);
        TMemoryStream written;
        out->AssignOutputStream(&written);
        // The reader's message has to reach the writer's caller unchanged in its beginning, though
        // here the failure arises inside an output run.
        const TRunResult run = RunToEnd(*out, *reader);
        EXPECT_FALSE(run.Done) << c.Name;
        EXPECT_EQ(run.Error.substr(0, c.Message.size()), c.Message) << c.Name;
    }
}

TEST_F(VorbisInTest, DamagedStreamsGiveWhatCanBeDecoded) {
    const std::vector<TOggPage> pages = OggPages(*Encoded);
    ASSERT_GT(pages.size(), 20u);
    // A page from the middle, so that there is good audio on both sides of the damage.
    const TOggPage& lost = pages[pages.size() / 2];
    std::vector<uint8_t> gap = *Encoded;
    gap.erase(gap.begin() + static_cast<std::ptrdiff_t>(lost.Offset),
              gap.begin() + static_cast<std::ptrdiff_t>(lost.Offset + lost.Length));
    // The cut leaves 100 bytes of the page. An incomplete page is not decoded, so the audio ends
    // with the page before.
    const std::vector<uint8_t> cut(Encoded->begin(),
                                   Encoded->begin() + static_cast<std::ptrdiff_t>(lost.Offset + 100));
    struct TCase {
        const char* Name;
        const std::vector<uint8_t>& Bytes;
        size_t AtLeast;
        size_t AtMost;
        int64_t Damaged; // gaps counted
    };
    // The granule of a page is the number of frames decoded up to its end, so this is the count of
    // samples before the damage.
    const size_t before = static_cast<size_t>(pages[pages.size() / 2 - 1].Granule) * 2;
    const std::vector<TCase> cases{
        // The audio after a lost page still comes; only that page's share is missing.
        {"a page lost in the middle", gap, Source->size() - (Source->size() - before) / 2, Source->size(), 1},
        {"cut short inside a page", cut, before, before, 0},
    };
    for (const TCase& c : cases) {
        TVorbisIn* reader = Reader();
        const auto stream = MemoryStreamOf(c.Bytes);
        reader->AssignInputStream(stream.get());
        const std::vector<int16_t> decoded = DecodeAll(*reader);
        EXPECT_GE(decoded.size(), c.AtLeast) << c.Name;
        EXPECT_LE(decoded.size(), c.AtMost) << c.Name;
        EXPECT_EQ(reader->DamagedFrames(), c.Damaged) << c.Name;
        EXPECT_TRUE(reader->DeliveredAudio()) << c.Name;
        // The first half of the audio before the damage must be untouched, sample for sample; that
        // stays well clear of the place where the streams differ.
        EXPECT_EQ(
            std::vector<int16_t>(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(before / 2)),
            std::vector<int16_t>(Decoded->begin(),
                                 Decoded->begin() + static_cast<std::ptrdiff_t>(before / 2)))
            << c.Name;
    }
}

// Every audio page damaged: nothing is delivered, so the run cannot pass for a complete one.
TEST_F(VorbisInTest, AStreamWhoseAudioIsAllDamagedDeliversNothing) {
    std::vector<uint8_t> damaged = *Encoded;
    // Header pages have granule 0 and are left alone, so the stream still opens. Changing one byte
    // of an audio page breaks its Ogg checksum, and the library drops the whole page.
    for (const TOggPage& page : OggPages(*Encoded))
        if (page.Granule > 0)
            damaged[page.Offset + page.Length - 1] ^= 0x55;
    TVorbisIn* reader = Reader();
    const auto stream = MemoryStreamOf(damaged);
    reader->AssignInputStream(stream.get());
    EXPECT_TRUE(DecodeAll(*reader).empty());
    // An empty decode alone looks like a normal end; this flag is what tells the two apart.
    EXPECT_FALSE(reader->DeliveredAudio());
}

TEST_F(VorbisInTest, AnOggFileConvertsToOggOnTheWorkerThread) {
    TVorbisIn* reader = Reader();
    auto* out = new TVorbisOut(&Owner);
    std::vector<int32_t> progress;
    // Collected while EncodeToMemory waits for the run to end, so the list is complete when it
    // returns.
    out->OnProgress = [&](TComponent*) { progress.push_back(out->ProgressPercent()); };
    const std::vector<uint8_t> bytes = EncodeToMemory(*out, *reader);
    // The writer began the reading and must also have ended it.
    EXPECT_FALSE(reader->Busy());
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);

    auto* again = new TVorbisIn(&Owner);
    const auto stream = MemoryStreamOf(bytes);
    again->AssignInputStream(stream.get());
    const std::vector<int16_t> decoded = DecodeAll(*again);
    // A second encoding may change the samples but not their number.
    ASSERT_EQ(decoded.size(), Decoded->size());
    EXPECT_GT(Correlation(decoded, *Decoded), 0.95);
}

} // namespace

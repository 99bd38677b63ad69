// The loudness meter, the gain stage and the ReplayGain figures, checked against ffmpeg's ebur128 filter as
// an independent measure where it is installed.
#include "converter_harness.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/flac_out.h"
#include "converters/gain_converter.h"
#include "converters/loudness_meter.h"
#include "converters/replay_gain.h"
#include "pipeline/channel_layout.h"
#include "support/external_program.h"
#include "support/loudness_signals.h"
#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/scratch_files.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace {

using TSignal = TLoudnessSignal;
using TShape = TSampleShape;

// Only the given channel of a layout carries the signal.
TSignal OnChannel(const TSignal& Mono, int32_t Channels, uint32_t Mask, int32_t Channel) {
    // Samples are interleaved, so each mono sample becomes one frame of Channels values, with
    // zeros everywhere but in the chosen channel.
    TSignal signal{{}, Channels, Mono.Rate, Mask};
    for (const double sample : Mono.Samples)
        for (int32_t c = 0; c < Channels; ++c)
            signal.Samples.push_back(c == Channel ? sample : 0.0);
    return signal;
}

// One run of the meter over the signal stored in Shape, read in awkward pieces.
TLoudnessMeasure Measure(const TSignal& Signal, TShape Shape = {}, std::vector<uint8_t>* Passed = nullptr) {
    // Declared before the meter, so that it is destroyed after it; the meter holds a pointer to
    // this source.
    TBytesSource source(EncodeSamples(Signal, Shape), Shape.Bits, Signal.Channels, Signal.Rate);
    source.Mask = Signal.Mask;
    source.PieceSize = 5000;
    TLoudnessMeter meter(nullptr);
    // The bit count alone cannot tell 32-bit integers from 32-bit floats, so the meter has to be
    // told before the run begins.
    meter.SetFloatSamples(Shape.Float);
    meter.SetInput(&source);
    // 4099 is prime, so these requests are not a whole number of frames in any layout wider than
    // one byte. The meter has to cope with frames cut between reads.
    std::vector<uint8_t> passed = ReadAll(meter, 4099);
    if (Passed != nullptr)
        *Passed = std::move(passed);
    return meter.Measure();
}

// Amplitude ratio to decibels: 0.5 gives -6.02. Zero gives minus infinity, which the peak cap test
// below relies on for a peak of 0.
double Db(double Linear) {
    return 20 * std::log10(Linear);
}

class LoudnessAgainstFfmpeg : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the tests below may take ffmpeg
        // for granted.
        if (FindProgram("ffmpeg").empty())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    TPeerMeasure Peer(const std::string& Name, const TSignal& Signal, TShape Shape = {}) {
        const std::string path = WriteLoudnessWav(Dir, Name, Signal, Shape, EncodeSamples(Signal, Shape));
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Dir, path);
        // ASSERT_TRUE works only in functions returning void. EXPECT_TRUE marks the test as failed
        // here, and the zeros returned below let the caller carry on without touching an empty
        // optional.
        EXPECT_TRUE(peer.has_value()) << Name;
        return peer.value_or(TPeerMeasure{0, 0});
    }
    TScratchDir Dir;
};

// Name labels failures and also becomes the WAV file name, so it has to be unique within one
// test's scratch directory.
struct TFixture {
    const char* Name;
    TSignal Signal;
    TShape Shape;
};

std::vector<TFixture> Fixtures() {
    const TSignal pink = PinkNoise(1, 1, 48000, 1.0, 5);
    return {
        {"pink-quiet", PinkNoise(8, 2, 44100, 0.05, 1), {16, false}},
        {"pink-middle", PinkNoise(8, 2, 48000, 0.3, 2), {24, false}},
        {"pink-loud", PinkNoise(8, 2, 44100, 1.6, 3), {32, true}},
        {"sine", Sine(6, 2, 44100, 997, 0.5), {16, false}},
        {"click", SilenceWithClick(6, 44100), {16, false}},
        {"5.1", PinkNoise(6, 6, 48000, 0.4, 4), {16, false}},
    };
}

TEST_F(LoudnessAgainstFfmpeg, TrackGainAndPeakAgree) {
    for (const TFixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.Name);
        // The meter and the WAV for ffmpeg are both filled by EncodeSamples from the same signal
        // and shape, so the two judge identical quantised samples and any difference comes from
        // the measuring.
        const TLoudnessMeasure measure = Measure(fixture.Signal, fixture.Shape);
        const TPeerMeasure peer = Peer(std::string(fixture.Name) + ".wav", fixture.Signal, fixture.Shape);
        const TReplayGain gain = TrackReplayGain(measure);
        ASSERT_TRUE(gain.GainDb.has_value());
        // The gain is the distance to the reference, so an error in loudness shows up one to one:
        // a track at -11.48 LUFS needs -6.52 dB to reach -18.
        EXPECT_NEAR(*gain.GainDb, ReplayGainReferenceLufs - peer.Lufs, PeerTolerance);
        EXPECT_NEAR(Db(gain.Peak), peer.PeakDb, PeerTolerance);
    }
}

TEST_F(LoudnessAgainstFfmpeg, AlbumGainIsTheLoudnessOfTheTracksPlayedInARow) {
    // All tracks share channel count and rate, since they are joined into one WAV below. Their
    // lengths and levels differ, so that averaging the track gains would give a clearly different
    // figure.
    const std::vector<TSignal> tracks{PinkNoise(5, 2, 44100, 0.05, 11), PinkNoise(7, 2, 44100, 0.5, 12),
                                      Sine(4, 2, 44100, 440, 0.3)};
    std::vector<TLoudnessMeasure> measures;
    for (const TSignal& track : tracks)
        measures.push_back(Measure(track)); // each meter is gone; its measure stays usable
    const TPeerMeasure whole = Peer("album.wav", Concatenated(tracks));
    const TReplayGain album = AlbumReplayGain(measures);
    ASSERT_TRUE(album.GainDb.has_value());
    EXPECT_NEAR(*album.GainDb, ReplayGainReferenceLufs - whole.Lufs, PeerTolerance);
    EXPECT_NEAR(Db(album.Peak), whole.PeakDb, PeerTolerance);
    // Far from the mean of the track gains: the loud track dominates.
    EXPECT_GT(std::abs(*album.GainDb -
                       (*TrackReplayGain(measures[0]).GainDb + *TrackReplayGain(measures[1]).GainDb +
                        *TrackReplayGain(measures[2]).GainDb) /
                           3),
              2.0);
}

// The gain of a first pass applied by the gain stage: -18 LUFS unless the true-peak ceiling holds it back.
TEST_F(LoudnessAgainstFfmpeg, NormalisedOutputMeetsLoudnessAndPeak) {
    // ReachesTarget is false where the true-peak ceiling stops the gain before -18 LUFS is
    // reached. Such a case is judged by its peak instead of its loudness.
    struct TCase {
        const char* Name;
        TSignal Signal;
        TShape Shape;
        bool ReachesTarget;
    };
    const std::vector<TCase> cases{
        {"quiet", PinkNoise(6, 2, 44100, 0.05, 21), {16, false}, true},
        {"loud-float", PinkNoise(6, 2, 48000, 1.6, 22), {32, true}, true},
        {"sine", Sine(5, 1, 44100, 1000, 0.05), {16, false}, true},
        {"click", SilenceWithClick(5, 44100), {16, false}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLoudnessMeasure first = Measure(c.Signal, c.Shape);
        TBytesSource source(EncodeSamples(c.Signal, c.Shape), c.Shape.Bits, c.Signal.Channels, c.Signal.Rate);
        TGainConverter gain(nullptr);
        gain.SetFloatSamples(c.Shape.Float);
        // value() throws when the first pass found no loudness, so every signal in the table must
        // be long and loud enough to have a gain.
        gain.SetGainDb(ReplayGainDb(first.IntegratedLufs).value());
        // The first pass supplies the peak as well as the loudness. Without it the gain stage
        // would not know how far it may raise the click before passing the ceiling.
        gain.SetSourcePeak(first.TruePeak);
        gain.SetInput(&source);
        const std::vector<uint8_t> normalised = ReadAll(gain);
        // The gain stage changes values but never the length, so the normalised bytes can be
        // written under the shape of the original signal.
        ASSERT_EQ(normalised.size(), source.Data.size());
        const std::string path =
            WriteLoudnessWav(Dir, std::string(c.Name) + "-normalised.wav", c.Signal, c.Shape, normalised);
        const std::optional<TPeerMeasure> peer = FfmpegMeasure(Dir, path);
        ASSERT_TRUE(peer.has_value());
        EXPECT_LE(peer->PeakDb, TGainConverter::PeakCeilingDb + 0.5);
        if (c.ReachesTarget)
            EXPECT_NEAR(peer->Lufs, ReplayGainReferenceLufs, 0.5);
        else
            EXPECT_NEAR(peer->PeakDb, TGainConverter::PeakCeilingDb, 0.5);
    }
}

// The same signal in every sample layout the pipeline carries measures alike, and passes unchanged.
TEST(LoudnessMeter, EverySampleLayoutMeasuresTheSameAndPassesUnchanged) {
    const TSignal signal = PinkNoise(3, 3, 44100, 0.6, 31);
    const TLoudnessMeasure reference = Measure(signal, {16, false});
    ASSERT_TRUE(std::isfinite(reference.IntegratedLufs));
    // Frames counts sample frames, not single samples: 132300 for three seconds, although three
    // channels make 396900 samples.
    EXPECT_EQ(reference.Frames, 3 * 44100);
    for (const TShape shape : {TShape{8, false}, TShape{24, false}, TShape{32, false}, TShape{32, true}}) {
        // Adding 100 tells the two 32-bit layouts apart in a failure message: 32 is integer, 132
        // is float.
        SCOPED_TRACE(shape.Bits + (shape.Float ? 100 : 0));
        std::vector<uint8_t> passed;
        const TLoudnessMeasure measure = Measure(signal, shape, &passed);
        EXPECT_EQ(passed, EncodeSamples(signal, shape));
        EXPECT_EQ(measure.Frames, reference.Frames);
        // One 8-bit step is 1/128 of full scale, so its rounding noise shifts the figures
        // measurably; the wider layouts must match the 16-bit reference almost exactly.
        EXPECT_NEAR(measure.IntegratedLufs, reference.IntegratedLufs, shape.Bits == 8 ? 0.05 : 0.001);
        EXPECT_NEAR(Db(measure.TruePeak), Db(reference.TruePeak), shape.Bits == 8 ? 0.1 : 0.001);
    }
}

// A sine at a quarter of the rate sampled 45 degrees off its crests (faded in and out, so that neither end
// rings): every sample is 3 dB below the peak. And the values between the last samples count too.
TEST(LoudnessMeter, TruePeakFindsTheCrestsBetweenSamples) {
    // The phase starts at 45 degrees and advances by 90, so the sine factor is 0.707 in size at
    // every sample. With amplitude 0.5 no sample exceeds 0.354 (-9.03 dB), while the wave between
    // them reaches 0.5 (-6.02 dB).
    TSignal signal{{}, 1, 44100};
    for (int32_t i = 0; i < 44100; ++i)
        signal.Samples.push_back(
            0.5 * (0.5 - 0.5 * std::cos(M_PI * std::min(1.0, std::min(i, 44099 - i) / 4410.0))) *
            std::sin(M_PI / 2 * i + M_PI / 4));
    const double samplePeak = 0.5 * std::sqrt(0.5);
    EXPECT_NEAR(Db(Measure(signal).TruePeak), Db(0.5), 0.05);
    // Now only the last two samples are non-zero. Halfway between two equal samples ideal
    // interpolation gives 4/pi times their value, about 2.1 dB more. The meter finds that crest
    // only if it also evaluates the points that need samples from beyond the end.
    signal.Samples.resize(44110);
    std::fill(signal.Samples.begin(), signal.Samples.end() - 2, 0.0);
    signal.Samples.end()[-2] = samplePeak;
    signal.Samples.end()[-1] = samplePeak;
    EXPECT_GT(Db(Measure(signal).TruePeak), Db(samplePeak) + 0.5);
}

// BS.1770-4 weights: the surrounds +1.5 dB, the LFE left out, the backs of 7.1 and all else counted once.
TEST(LoudnessMeter, WeighsEachChannelByItsPosition) {
    const TSignal mono = Sine(2, 1, 48000, 1000, 0.25);
    // The reference is one channel of plain stereo, which has weight 1. The silent second channel
    // adds no power, so the offsets below are the channel weights themselves.
    const double reference = Measure(OnChannel(mono, 2, 0, 0)).IntegratedLufs;
    struct TCase {
        int32_t Channels;
        uint32_t Mask;
        int32_t Channel;
        double OffsetDb;
    };
    // The weight multiplies power, not amplitude, hence 10 and not 20 in front of the logarithm:
    // 1.41 is 1.49 dB.
    const double surround = 10 * std::log10(1.41);
    const double none = -std::numeric_limits<double>::infinity();
    // A mask of 0 leaves the positions to the channel count. The same back-left speaker gets the
    // surround weight in the four-channel mask 0x33 but weight 1 as channel 4 of 7.1, where the
    // side channels are the surrounds.
    const std::vector<TCase> cases{
        {1, 0, 0, 0},        {6, 0, 2, 0},           {6, 0, 3, none},
        {6, 0, 4, surround}, {6, 0, 5, surround},    {8, 0, 4, 0},
        {8, 0, 6, surround}, {4, 0x33, 2, surround}, {6, 0x60F, 4, surround},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Channels << " channels, mask " << c.Mask << ", channel " << c.Channel);
        const double lufs = Measure(OnChannel(mono, c.Channels, c.Mask, c.Channel)).IntegratedLufs;
        // With only the LFE sounding there is nothing to measure. Both sides are then minus
        // infinity and their difference is not a number, so they are compared for equality.
        if (std::isinf(c.OffsetDb))
            EXPECT_EQ(lufs, none);
        else
            EXPECT_NEAR(lufs - reference, c.OffsetDb, 0.01);
    }
}

// Each run starts a fresh measure; one ended early keeps what passed, and a meter freed in the middle of a
// run stops its measuring.
TEST(LoudnessMeter, RunsEndedEarlyOrRepeatedMeasureWhatPassed) {
    const TSignal signal = PinkNoise(4, 2, 44100, 0.5, 41);
    TBytesSource source(EncodeSamples(signal, {}), 16, 2, 44100);
    // Held by pointer so that the last step can free the meter while a run is open. The source is
    // declared first and outlives it.
    auto meter = std::make_unique<TLoudnessMeter>(nullptr);
    meter->SetInput(&source);
    ReadAll(*meter);
    const TLoudnessMeasure whole = meter->Measure();
    ReadAll(*meter);
    // Exact equality is right here: the same bytes pass through the same arithmetic, so anything
    // left over from the first run would show.
    EXPECT_EQ(meter->Measure().IntegratedLufs, whole.IntegratedLufs);
    EXPECT_EQ(meter->Measure().TruePeak, whole.TruePeak);
    // The second run must build a new State instead of refilling the old one, because the copy in
    // whole still refers to the first run's.
    EXPECT_NE(meter->Measure().State, whole.State);

    std::vector<uint8_t> buffer(65536);
    meter->BeginReading();
    int32_t delivered = 0;
    // One second is 44100 frames of 4 bytes, or 176400 bytes. The last read may overshoot by less
    // than one buffer, so at most 60483 of the 176400 frames are delivered and the run does end
    // early.
    while (delivered < 44100 * 4)
        delivered += meter->ReadData(buffer.data(), static_cast<int32_t>(buffer.size()));
    meter->EndReading();
    EXPECT_GE(meter->Measure().Frames, 44100);
    EXPECT_LT(meter->Measure().Frames, whole.Frames);
    EXPECT_TRUE(std::isfinite(meter->Measure().IntegratedLufs));

    meter->BeginReading();
    meter->ReadData(buffer.data(), static_cast<int32_t>(buffer.size()));
    // No expectation follows: the step passes if destroying the meter with its run still open
    // returns without hanging or crashing.
    meter.reset();
}

// In a real chain the worker reads through the meter while the meter's own thread measures; once the run
// has ended the measure is that of every sample written.
TEST(LoudnessMeter, MeasuresWhatAnOutputsWorkerWrites) {
    LoadCodecLibraries();
    const TSignal signal = PinkNoise(3, 2, 44100, 0.4, 51);
    // Declared before the owner, so the directory is removed only after the owner, and with it the
    // output that writes into it, is gone.
    TScratchDir dir;
    TComponent owner(nullptr);
    // These are the same 16-bit samples that Measure encodes for the direct run below, which is
    // why the two results can be compared exactly, although the data arrives in different pieces.
    auto* source = new TPcmSource(&owner, Samples16(EncodeSamples(signal, {})), 2, 44100);
    source->PieceSize = 3001;
    auto* meter = new TLoudnessMeter(&owner);
    meter->SetInput(source);
    auto* out = new TFLACOut(&owner);
    out->SetFileName(dir.Path("metered.flac"));
    const TRunResult run = RunToEnd(*out, *meter);
    ASSERT_TRUE(run.Done) << run.Error;
    const TLoudnessMeasure direct = Measure(signal);
    EXPECT_EQ(meter->Measure().Frames, 3 * 44100);
    EXPECT_EQ(meter->Measure().IntegratedLufs, direct.IntegratedLufs);
    EXPECT_EQ(meter->Measure().TruePeak, direct.TruePeak);
}

TEST(LoudnessMeter, SilenceAndShortSignalsHaveNoGain) {
    // The second signal is loud but lasts 0.3 seconds, shorter than the 400 ms block that BS.1770
    // loudness is built from. No block is ever complete, so it ends up like silence.
    for (const TSignal& signal : {TSignal{std::vector<double>(88200, 0.0)}, Sine(0.3, 2, 44100, 1000, 0.5)}) {
        const TLoudnessMeasure measure = Measure(signal);
        EXPECT_EQ(measure.IntegratedLufs, -std::numeric_limits<double>::infinity());
        EXPECT_FALSE(ReplayGainDb(measure.IntegratedLufs).has_value());
        EXPECT_FALSE(R128Gain(measure.IntegratedLufs).has_value());
    }
    EXPECT_FALSE(AlbumReplayGain({Measure(TSignal{std::vector<double>(88200, 0.0)})}).GainDb.has_value());
    // An album without tracks has no loudness either, and gives an empty gain instead of an error.
    EXPECT_FALSE(AlbumReplayGain({}).GainDb.has_value());
}

TEST(LoudnessMeter, RefusesWhatItCannotTakeApart) {
    struct TCase {
        int32_t Bits;
        int32_t Channels;
        int32_t Rate;
        const char* Message;
    };
    const std::vector<TCase> cases{
        {12, 2, 44100, "Cannot pass on audio of 12 bits and 2 channels."},
        {16, 0, 44100, "Cannot pass on audio of 16 bits and 0 channels."},
        {16, 2, 0, "Cannot measure the loudness of audio at 0 Hz."},
    };
    for (const TCase& c : cases) {
        TBytesSource source(std::vector<uint8_t>(400), c.Bits, c.Channels, c.Rate);
        TLoudnessMeter meter(nullptr);
        meter.SetInput(&source);
        // SetInput accepts each source; the refusal comes when the run begins. Neither the meter
        // nor the source may stay busy afterwards, or a later run could not start cleanly.
        EXPECT_EQ(ErrorOf([&] { meter.BeginReading(); }), c.Message);
        EXPECT_FALSE(meter.Busy());
        EXPECT_FALSE(source.Busy());
    }
}

TEST(ReplayGainFigures, TagTextsAndOpusGains) {
    struct TCase {
        double Lufs;
        const char* Gain;
        int16_t R128;
    };
    // The tag gain is -18 - Lufs with two decimals; the Opus gain is (-23 - Lufs) * 256, rounded
    // and held within 16 bits. So -11.48 gives -6.52 dB and -11.52 * 256 = -2949, while -200 would
    // give 45312 and stops at 32767. The ties 12.125 and 12.375 go to the even digit, and -0.004
    // must not print as "-0.00".
    const std::vector<TCase> cases{
        {-11.48, "-6.52 dB", -2949}, {-18.0, "0.00 dB", -1280},    {-18.004, "0.00 dB", -1279},
        {-17.996, "0.00 dB", -1281}, {-30.125, "12.12 dB", 1824},  {-30.375, "12.38 dB", 1888},
        {-23.0, "5.00 dB", 0},       {-200.0, "182.00 dB", 32767}, {120.0, "-138.00 dB", -32768},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lufs);
        EXPECT_EQ(GainText(ReplayGainDb(c.Lufs).value()), c.Gain);
        EXPECT_EQ(R128Gain(c.Lufs).value(), c.R128);
    }
    // Peaks are written as linear values with six decimals. Those above 1 are kept, and tiny ones
    // stay in fixed notation instead of turning into an exponent.
    EXPECT_EQ(PeakText(0.98855349), "0.988553");
    EXPECT_EQ(PeakText(1.0234567), "1.023457");
    EXPECT_EQ(PeakText(0.0000004), "0.000000");
    EXPECT_EQ(PeakText(0), "0.000000");
}

TEST(ReplayGainFigures, AlbumKeys) {
    // Grouping by folder ignores both tags and cleans up the path first, so "/music/a/./02.flac"
    // with other tags lands in the same album.
    const std::string a = AlbumKey(TAlbumGrouping::ByFolder, "/music/a/01.flac", "X", "Y");
    EXPECT_EQ(a, AlbumKey(TAlbumGrouping::ByFolder, "/music/a/./02.flac", "Other", ""));
    EXPECT_NE(a, AlbumKey(TAlbumGrouping::ByFolder, "/music/b/01.flac", "X", "Y"));
    const std::string x = AlbumKey(TAlbumGrouping::ByTags, "/music/a/01.flac", "X", "Y");
    EXPECT_EQ(x, AlbumKey(TAlbumGrouping::ByTags, "/elsewhere/07.flac", "X", "Y"));
    EXPECT_NE(x, AlbumKey(TAlbumGrouping::ByTags, "/music/a/02.flac", "X", "Z"));
    // The parts cannot run into each other.
    EXPECT_NE(AlbumKey(TAlbumGrouping::ByTags, "/a/1.flac", "AB", "C"),
              AlbumKey(TAlbumGrouping::ByTags, "/a/1.flac", "A", "BC"));
    // Without an album tag a row keeps to its folder, never to a folder key by chance.
    EXPECT_EQ(AlbumKey(TAlbumGrouping::ByTags, "/music/a/03.flac", "", "Y"), a);
    // An album tag that happens to read like a folder path must still give a different key from
    // that folder.
    EXPECT_NE(AlbumKey(TAlbumGrouping::ByTags, "/x/1.flac", "/music/a", ""), a);
}

TEST(GainConverter, HoldsTheGainUnderTheCeiling) {
    struct TCase {
        double Gain;
        double Peak;
        double Applied;
    };
    // The applied gain is the smaller of the wanted gain and -1 - Db(peak). Peak 0.5 allows 5.02
    // dB of the 10 wanted, a peak of 0 sets no limit, and peak 1.2 forces a cut of 2.58 dB even
    // though no gain was asked for.
    const std::vector<TCase> cases{
        {10, 0.5, -1 - Db(0.5)}, {10, 0, 10}, {-3, 1, -3}, {2, 0.1, 2}, {0, 1.2, -1 - Db(1.2)}};
    for (const TCase& c : cases) {
        TGainConverter gain(nullptr);
        gain.SetGainDb(c.Gain);
        gain.SetSourcePeak(c.Peak);
        EXPECT_NEAR(gain.AppliedGainDb(), c.Applied, 1e-9) << c.Gain << " dB, peak " << c.Peak;
    }
}

TEST(GainConverter, ScalesSixteenBitAndFloatSamples) {
    const TSignal signal = Sine(0.5, 2, 44100, 440, 0.5);
    for (const TShape shape : {TShape{16, false}, TShape{32, true}}) {
        SCOPED_TRACE(shape.Bits);
        for (const double db : {0.0, -6.0}) {
            TBytesSource source(EncodeSamples(signal, shape), shape.Bits, 2, 44100);
            // 333 is odd, so pieces of this size end inside a sample in both layouts, and the gain
            // stage has to join the halves before scaling.
            source.PieceSize = 333;
            TGainConverter gain(nullptr);
            gain.SetFloatSamples(shape.Float);
            gain.SetGainDb(db);
            gain.SetInput(&source);
            const std::vector<uint8_t> out = ReadAll(gain, 1001);
            TSignal expected = signal;
            for (double& sample : expected.Samples)
                sample *= std::pow(10.0, db / 20);
            // A gain of 0 dB must return the very same bytes, so neither dither nor rounding may
            // touch the samples then.
            if (db == 0.0) {
                EXPECT_EQ(out, source.Data);
                continue;
            }
            if (shape.Float) {
                const std::vector<uint8_t> wanted = EncodeSamples(expected, shape);
                ASSERT_EQ(out.size(), wanted.size());
                for (size_t i = 0; i < out.size(); i += 4) {
                    uint32_t got = 0;
                    uint32_t want = 0;
                    // The four bytes are copied out and then reinterpreted, because reading a
                    // float directly through a byte pointer would break the aliasing rules.
                    std::memcpy(&got, &out[i], 4);
                    std::memcpy(&want, &wanted[i], 4);
                    ASSERT_NEAR(std::bit_cast<float>(got), std::bit_cast<float>(want), 1e-6) << i;
                }
                continue;
            }
            // Within the dither of one step either way.
            const std::vector<int16_t> scaled = Samples16(out);
            // The expected values are scaled first and rounded to 16 bits once, while the gain
            // stage scales samples that were already rounded. That difference comes on top of the
            // dither, so the limit is 2 steps.
            const std::vector<int16_t> wanted = Samples16(EncodeSamples(expected, shape));
            ASSERT_EQ(scaled.size(), wanted.size());
            int32_t worst = 0;
            for (size_t i = 0; i < scaled.size(); ++i)
                worst = std::max(worst, std::abs(scaled[i] - wanted[i]));
            EXPECT_LE(worst, 2);
        }
    }
    // 24-bit input can be measured by the meter but not scaled by the gain stage, which refuses it
    // when the run begins.
    TBytesSource wide(std::vector<uint8_t>(60), 24, 2, 44100);
    TGainConverter gain(nullptr);
    gain.SetInput(&wide);
    EXPECT_EQ(ErrorOf([&] { gain.BeginReading(); }), "Cannot change the volume of 24-bit audio.");
}

} // namespace

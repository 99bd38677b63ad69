/*
 * Encodes generated tones with TMP3Out and checks what comes out: frame by frame, through the
 * Info/Xing header frame and the ID3v1 tag, and by decoding the result again. A typical test sets
 * up the encoder, attaches a TPcmSource and a file or stream, runs to the end and hands the bytes
 * to Mp3Frames, whose first frame goes on to XingHeader. Frame lengths must add up exactly to the
 * end of the audio, so a stray or lost byte shows. Error tests replace a bound LAME function or
 * spoil the input, path or library name; the replaced globals are put back afterwards.
 */
#include "mp3_test_support.h"

#include "codecs/bindings/lame_library.h"
#include "platform/main_thread.h"
#include "support/pipeline_doubles.h"

#include <cstring>
#include <string>

namespace {

using namespace MP3Tests;

using MP3Out = MP3CodecTest;

// Replaces a bound library function for one test and puts the real one back.
template <class F> class TReplacedFunction {
public:
    // The initialisers run before the body, so FSaved holds the old function by the time Slot is
    // overwritten. F is deduced from both arguments, so With must have exactly the slot's pointer
    // type; a captureless lambda needs a leading + to become one.
    TReplacedFunction(F& Slot, F With) : FSlot(Slot), FSaved(Slot) { Slot = With; }
    // Also runs when a failed ASSERT leaves the test early. The tests declare this object after
    // the encoder, so it is destroyed first and the encoder's destructor already finds the real
    // function in place.
    ~TReplacedFunction() { FSlot = FSaved; }

private:
    // A reference, so that the destructor writes to the library's own pointer and not to a copy of
    // it.
    F& FSlot;
    F FSaved;
};

// One run: the input's shape, the encoder settings, and what the stream and its decode must show.
// Input and expected shape are kept apart because Mode and Rate may change them, as when mono
// input in STEREO mode gives two channels.
struct TRoundTripCase {
    const char* Name;
    int32_t InputChannels;
    int32_t InputRate;
    TMP3Mode Mode;
    bool Vbr;
    TMP3SampleRate Rate;
    bool UnknownSize;
    int32_t ExpectedRate;
    int32_t ExpectedChannels;
    // The two mode bits of a frame header: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono.
    int32_t ExpectedModeBits;
};

class MP3OutRoundTrip : public MP3CodecTest, public ::testing::WithParamInterface<TRoundTripCase> {};

TEST_P(MP3OutRoundTrip, DecodesToTheInputsShapeLengthAndSound) {
    const TRoundTripCase& c = GetParam();
    // One and a half seconds: 66150 frames at 44100 Hz, 48000 at 32000 Hz.
    const int32_t frames = c.InputRate * 3 / 2;
    TMP3Out encoder(nullptr);
    encoder.SetMode(c.Mode);
    encoder.SetEnableVBR(c.Vbr);
    encoder.SetSampleRate(c.Rate);
    TPcmSource source(nullptr, TwoToneFrames(frames, c.InputChannels, c.InputRate, 440), c.InputChannels,
                      c.InputRate);
    source.UnknownSize = c.UnknownSize;
    encoder.SetInput(&source);
    encoder.SetFileName(Dir.Path("out.mp3"));
    ASSERT_EQ(RunToEnd(encoder).Error, "");
    // The encoder must begin its input exactly once and end it exactly once, even on a run without
    // errors.
    EXPECT_EQ(source.Begins, 1);
    EXPECT_EQ(source.Ends, 1);

    const std::vector<uint8_t> mp3 = FileBytes(Dir.Path("out.mp3"));
    const std::vector<TMp3Frame> mp3Frames = Mp3Frames(mp3);
    // Fatal, because the code below indexes frame 0 and needs audio frames after it for the mode
    // check to mean anything.
    ASSERT_GT(mp3Frames.size(), 2u);
    // Every byte is a frame (no tag was asked for), and the first one is the finished Info/Xing frame.
    EXPECT_EQ(mp3Frames.back().Offset + mp3Frames.back().Length, mp3.size());
    const TXingHeader xing = XingHeader(mp3, mp3Frames[0]);
    EXPECT_TRUE(xing.Found);
    // WriteVBRHeader is left at its default of false here, so the header frame is expected
    // whatever that setting says; only the id depends on VBR.
    EXPECT_EQ(xing.Id, c.Vbr ? "Xing" : "Info");
    // The header counts the audio frames and leaves itself out, hence one less than the frames
    // found.
    EXPECT_EQ(xing.Frames, mp3Frames.size() - 1);
    // Starts at 1 because frame 0 is the header frame, not encoded input.
    for (size_t i = 1; i < mp3Frames.size(); ++i)
        ASSERT_EQ(mp3Frames[i].ModeBits, c.ExpectedModeBits) << "frame " << i;

    const TDecodeResult decoded = DecodeToMemory(Dir.Path("out.mp3"));
    const TWavData wav = ParseWav(decoded.Bytes);
    ASSERT_TRUE(decoded.Success);
    EXPECT_EQ(wav.SampleRate, static_cast<uint32_t>(c.ExpectedRate));
    EXPECT_EQ(wav.Channels, c.ExpectedChannels);
    // The codec adds its delay, the Info frame and padding up to whole frames, and loses nothing.
    const int64_t expectedFrames = int64_t{frames} * c.ExpectedRate / c.InputRate;
    // The product above is taken in 64 bits because 66150 * 44100 = 2917215000 does not fit in 32.
    // For 44100 to 11025 Hz it gives 66150 * 11025 / 44100 = 16537 after truncation, so 16537 to
    // 21145 decoded frames pass.
    EXPECT_GE(wav.Frames(), expectedFrames);
    EXPECT_LE(wav.Frames(), expectedFrames + 4 * 1152);

    // The reference is generated at the output rate instead of being resampled: a 440 Hz tone
    // stays 440 Hz after a rate change, so it can be compared sample by sample with the decode.
    const std::vector<int16_t> reference = TwoToneFrames(wav.Frames(), c.InputChannels, c.ExpectedRate, 440);
    for (int32_t channel = 0; channel < c.ExpectedChannels; ++channel) {
        // Stereo to stereo compares left with left and right with right, which catches swapped
        // channels because the tones differ. Mono input has only channel 0, so both output
        // channels are compared with it.
        const int32_t fromInput = c.InputChannels == 2 && c.ExpectedChannels == 2 ? channel : 0;
        EXPECT_GT(BestCorrelation(reference, c.InputChannels, fromInput, wav, channel), 0.97)
            << "channel " << channel;
    }
}

// The last argument makes Name the test's suffix, so each name must be unique and hold only
// letters and digits or underscores. The rows with srDefault expect the input's own rate, 44100 or
// 32000; the others ask for a conversion, except where the requested rate equals the input's.
INSTANTIATE_TEST_SUITE_P(
    Cases, MP3OutRoundTrip,
    ::testing::Values(
        TRoundTripCase{"StereoCbr", 2, 44100, TMP3Mode::STEREO, false, srDefault, false, 44100, 2, 0},
        TRoundTripCase{"StereoVbr", 2, 44100, TMP3Mode::JOINT_STEREO, true, sr44kHz, false, 44100, 2, 1},
        TRoundTripCase{"DualChannel", 2, 44100, TMP3Mode::DUAL_CHANNEL, false, srDefault, false, 44100, 2, 2},
        TRoundTripCase{"MonoCbr", 1, 44100, TMP3Mode::MONO, false, srDefault, false, 44100, 1, 3},
        // Mono fed as two identical channels: Mode alone decides the stream's channels.
        TRoundTripCase{"MonoAsStereoVbr", 1, 44100, TMP3Mode::STEREO, true, srDefault, false, 44100, 2, 0},
        TRoundTripCase{"SizeUnknown", 2, 44100, TMP3Mode::STEREO, false, srDefault, true, 44100, 2, 0},
        TRoundTripCase{"To11025", 2, 44100, TMP3Mode::STEREO, false, sr11kHz, false, 11025, 2, 0},
        TRoundTripCase{"To22050", 2, 44100, TMP3Mode::STEREO, false, sr22kHz, false, 22050, 2, 0},
        TRoundTripCase{"To32000", 2, 44100, TMP3Mode::STEREO, false, sr32kHz, false, 32000, 2, 0},
        TRoundTripCase{"To48000", 2, 44100, TMP3Mode::STEREO, true, sr48kHz, false, 48000, 2, 0},
        TRoundTripCase{"To44100From32000", 2, 32000, TMP3Mode::STEREO, false, sr44kHz, false, 44100, 2, 0},
        // 41000 Hz is handed over as it is; the library refuses it and keeps choosing the rate itself.
        TRoundTripCase{"To41000From32000", 2, 32000, TMP3Mode::STEREO, false, sr41kHz, false, 32000, 2, 0},
        TRoundTripCase{"DefaultFrom32000", 2, 32000, TMP3Mode::STEREO, false, srDefault, false, 32000, 2, 0}),
    [](const ::testing::TestParamInfo<TRoundTripCase>& Info) { return std::string(Info.param.Name); });

// Kbps is the bitrate expected in the frame headers for BitRate. The cases set each flag both
// ways, so a flag stuck at one value fails somewhere.
struct THeaderCase {
    TMP3BitRate BitRate;
    int32_t Kbps;
    bool Crc, Copyright, Original;
};

TEST_F(MP3Out, ConstantBitrateAndHeaderFlagsReachEveryFrame) {
    for (const THeaderCase& c :
         {THeaderCase{br128, 128, false, false, true}, THeaderCase{br64, 64, true, true, false},
          THeaderCase{br320, 320, true, false, true}, THeaderCase{br96, 96, false, true, false}}) {
        // A new encoder for each case, so no setting carries over from the one before.
        TMP3Out encoder(nullptr);
        encoder.SetBitRate(c.BitRate);
        encoder.SetSampleRate(sr44kHz);
        encoder.SetCRC(c.Crc);
        encoder.SetCopyright(c.Copyright);
        encoder.SetOriginal(c.Original);
        // Without EnableVBR the VBR settings have no effect.
        encoder.SetVBRMinBitrate(8);
        // Both limits are far below every bitrate in the table, so a limit that leaked into a
        // constant bitrate run would show in the frame bitrates.
        encoder.SetVBRMaxBitrate(8);
        encoder.SetWriteVBRHeader(true);
        const auto mp3 =
            EncodeMp3(encoder, TwoToneFrames(22050, 2, 44100, 440), 2, 44100, Dir.Path("flags.mp3"));
        const auto frames = Mp3Frames(mp3);
        ASSERT_GT(frames.size(), 2u) << c.Kbps;
        // Asking for the VBR header does not turn a constant bitrate stream into a "Xing" one.
        EXPECT_EQ(XingHeader(mp3, frames[0]).Id, "Info") << c.Kbps;
        // The header frame is skipped: the settings are checked on the audio frames only.
        for (size_t i = 1; i < frames.size(); ++i) {
            SCOPED_TRACE("kbps " + std::to_string(c.Kbps) + ", frame " + std::to_string(i));
            ASSERT_EQ(frames[i].Bitrate, c.Kbps);
            ASSERT_EQ(frames[i].Crc, c.Crc);
            ASSERT_EQ(frames[i].Copyright, c.Copyright);
            ASSERT_EQ(frames[i].Original, c.Original);
        }
    }
}

// Reads the defaults from an untouched encoder first. The later checks for ignored values depend
// on this order: they expect the same defaults again, which only holds if no valid setter has run
// in between.
TEST_F(MP3Out, DefaultsFollowTheTable) {
    TMP3Out encoder(nullptr);
    EXPECT_EQ(encoder.BitRate(), br128);
    EXPECT_EQ(encoder.Quality(), ql5);
    EXPECT_EQ(encoder.SampleRate(), srDefault);
    EXPECT_EQ(encoder.Mode(), TMP3Mode::STEREO);
    EXPECT_FALSE(encoder.CRC());
    EXPECT_FALSE(encoder.Copyright());
    EXPECT_TRUE(encoder.Original());
    EXPECT_FALSE(encoder.WriteVBRHeader());
    EXPECT_FALSE(encoder.EnableVBR());
    EXPECT_EQ(encoder.VBRQuality(), ql5);
    EXPECT_EQ(encoder.VBRMinBitrate(), 128);
    EXPECT_EQ(encoder.VBRMaxBitrate(), 192);
    EXPECT_EQ(encoder.Id3TagTitle(), "");
    EXPECT_EQ(encoder.Id3TagGenre(), "");
    // Appending is not accepted: the mode still reads back as foRewrite.
    encoder.SetFileMode(foAppend);
    EXPECT_EQ(encoder.FileMode(), foRewrite);
    // Values outside an enumeration are ignored.
    encoder.SetBitRate(static_cast<TMP3BitRate>(18));
    // One value below the range; the other three casts lie above theirs.
    encoder.SetSampleRate(static_cast<TMP3SampleRate>(-1));
    encoder.SetMode(static_cast<TMP3Mode>(4));
    encoder.SetQuality(static_cast<TMP3Quality>(10));
    EXPECT_EQ(encoder.BitRate(), br128);
    EXPECT_EQ(encoder.SampleRate(), srDefault);
    EXPECT_EQ(encoder.Mode(), TMP3Mode::STEREO);
    EXPECT_EQ(encoder.Quality(), ql5);
}

TEST_F(MP3Out, VbrBitrateRangeIsExchangedWhenReversedAndHeaderFrameCompleted) {
    TMP3Out encoder(nullptr);
    encoder.SetEnableVBR(true);
    encoder.SetWriteVBRHeader(true);
    encoder.SetVBRQuality(ql2);
    // The range is only reversed once both are set: 160 is still below the default maximum of 192,
    // and the 96 that follows makes it 160 to 96. After the run the getters must give 96 and 160.
    encoder.SetVBRMinBitrate(160);
    encoder.SetVBRMaxBitrate(96);
    const auto mp3 = EncodeMp3(encoder, TwoToneFrames(88200, 2, 44100, 440), 2, 44100, Dir.Path("vbr.mp3"));
    EXPECT_EQ(encoder.VBRMinBitrate(), 96);
    EXPECT_EQ(encoder.VBRMaxBitrate(), 160);
    const auto frames = Mp3Frames(mp3);
    ASSERT_GT(frames.size(), 2u);
    const TXingHeader xing = XingHeader(mp3, frames[0]);
    EXPECT_EQ(xing.Id, "Xing");
    // Bit 0 says that the frame count is present and bit 1 that the byte count is; both are needed
    // for the two checks that follow.
    EXPECT_EQ(xing.Flags & 3u, 3u);
    EXPECT_EQ(xing.Frames, frames.size() - 1);
    // Unlike the frame count, the byte count includes the header frame, and with no tag it equals
    // the whole file.
    EXPECT_EQ(xing.Bytes, mp3.size());
    for (size_t i = 1; i < frames.size(); ++i) {
        ASSERT_GE(frames[i].Bitrate, 96) << "frame " << i;
        ASSERT_LE(frames[i].Bitrate, 160) << "frame " << i;
    }
}

TEST_F(MP3Out, TooSmallFirstFrameCarriesNoInfoFrameAndStaysAudio) {
    // At 32 kbit/s and 48 kHz a frame is too small for the library's header frame; nothing is overwritten.
    TMP3Out encoder(nullptr);
    // A frame is then 144000 * 32 / 48000 = 96 bytes long.
    encoder.SetBitRate(br32);
    encoder.SetSampleRate(sr48kHz);
    const auto input = TwoToneFrames(48000, 2, 48000, 440);
    const auto mp3 = EncodeMp3(encoder, input, 2, 48000, Dir.Path("small.mp3"));
    const auto frames = Mp3Frames(mp3);
    ASSERT_FALSE(frames.empty());
    // Frame 0 is ordinary audio here, so it must not have been replaced by a header when the run
    // ended.
    EXPECT_FALSE(XingHeader(mp3, frames[0]).Found);
    EXPECT_EQ(frames.back().Offset + frames.back().Length, mp3.size());
    const TWavData wav = ParseWav(DecodeToMemory(Dir.Path("small.mp3")).Bytes);
    // One second went in, so at least 48000 frames must come back; an overwritten first frame
    // could cost some of them.
    EXPECT_GE(wav.Frames(), 48000);
}

TEST_F(MP3Out, AssignedStreamReceivesTheRunAfterItsOwnBytes) {
    TMemoryStream stream;
    const std::vector<uint8_t> prefix(100, 0xA5);
    // Leaves the position at 100, which is where the encoder's output has to begin.
    stream.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
    TMP3Out encoder(nullptr);
    encoder.AssignOutputStream(&stream);
    encoder.SetEnableVBR(true);
    TPcmSource source(nullptr, TwoToneFrames(44100, 2, 44100, 440), 2, 44100);
    encoder.SetInput(&source);
    ASSERT_EQ(RunToEnd(encoder).Error, "");
    // The header frame can only be completed when the frame count is known, after the audio. The
    // position must be back at the end afterwards, so that the owner can go on writing.
    EXPECT_EQ(stream.Position(), stream.Size());
    const std::vector<uint8_t> bytes(stream.Memory(), stream.Memory() + stream.Size());
    // The completed header belongs at the start of the run, byte 100, and not at the start of the
    // stream, where it would overwrite the prefix.
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), bytes.begin()));
    // Reading starts behind the prefix, since 0xA5 is no frame sync and would end the search at
    // once. The offsets returned still count from the start of bytes.
    const auto frames = Mp3Frames(bytes, prefix.size());
    ASSERT_GT(frames.size(), 2u);
    EXPECT_EQ(frames.back().Offset + frames.back().Length, bytes.size());
    const TXingHeader xing = XingHeader(bytes, frames[0]);
    EXPECT_EQ(xing.Id, "Xing");
    EXPECT_EQ(xing.Frames, frames.size() - 1);
    // The stream stays usable: the caller still owns it.
    stream.SetPosition(0);
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(bytes.size()));
}

struct TTag {
    std::string Title, Artist, Album, Year, Comment;
    int Track; // 0: none
    int Genre;
};

// Reads the ID3v1 tag in the last 128 bytes. Mp3 must be at least that long, and the "TAG" mark is
// left for the caller to check.
TTag ReadTag(const std::vector<uint8_t>& Mp3) {
    const uint8_t* t = Mp3.data() + Mp3.size() - 128;
    // Cuts a field at its first zero byte. A field filled to its last byte has none, so find gives
    // npos and the whole field is kept, as with a 30-byte title.
    auto field = [&](size_t Offset, size_t Size) {
        std::string text(reinterpret_cast<const char*>(t + Offset), Size);
        return text.substr(0, text.find('\0'));
    };
    // Version 1.1 takes the last two comment bytes for a zero and the track number. A nonzero byte
    // 126 behind a zero byte 125 therefore means a track, and the comment shrinks from 30 to 28
    // bytes.
    const bool hasTrack = t[125] == 0 && t[126] != 0;
    return {field(3, 30),          field(33, 30), field(63, 30), field(93, 4), field(97, hasTrack ? 28 : 30),
            hasTrack ? t[126] : 0, t[127]};
}

TEST_F(MP3Out, Id3v1TagHoldsEveryFieldAndOnlyVersion1) {
    // The file existed before: it is replaced.
    Dir.Write("tag.mp3", std::vector<uint8_t>(100000, 0x55));
    TMP3Out encoder(nullptr);
    const std::string longTitle = "A title that is longer than thirty bytes";
    encoder.SetId3TagTitle(longTitle);
    encoder.SetId3TagArtist("The Artist");
    encoder.SetId3TagAlbum("Album of the year");
    encoder.SetId3TagYear("2004");
    encoder.SetId3TagTrack("7");
    encoder.SetId3TagComment("Comment text");
    encoder.SetId3TagGenre("AlternRock");
    const auto mp3 = EncodeMp3(encoder, TwoToneFrames(22050, 2, 44100, 440), 2, 44100, Dir.Path("tag.mp3"));
    ASSERT_GT(mp3.size(), 128u);
    ASSERT_EQ(std::string(mp3.end() - 128, mp3.end() - 125), "TAG");
    const TTag tag = ReadTag(mp3);
    // The title field holds 30 bytes, so the rest of the longer title is cut off.
    EXPECT_EQ(tag.Title, longTitle.substr(0, 30));
    EXPECT_EQ(tag.Artist, "The Artist");
    EXPECT_EQ(tag.Album, "Album of the year");
    EXPECT_EQ(tag.Year, "2004");
    EXPECT_EQ(tag.Comment, "Comment text");
    EXPECT_EQ(tag.Track, 7);
    EXPECT_EQ(tag.Genre, 40);
    // Frames run from the first byte to the tag: no version 2 tag before or after the audio.
    const auto frames = Mp3Frames(mp3);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].Offset, 0u);
    // This also shows that the old file is gone: half a second at 128 kbit/s is about 8000 bytes,
    // and any remainder of the 100000 old ones would come between the frames and the tag, or after
    // it.
    EXPECT_EQ(frames.back().Offset + frames.back().Length, mp3.size() - 128);
    EXPECT_EQ(XingHeader(mp3, frames[0]).Id, "Info");
}

TEST_F(MP3Out, Id3v1GenreByNameOfTheProgramsListAndEmptyFields) {
    struct TGenreCase {
        const char* Genre;
        int Number;
    };
    // Both spellings, "Psychadelic" and "Psychedelic", give 67. An unknown name such as "Chiptune"
    // falls back to 12, the number of "Other", a number given as text is used as it is, and an
    // empty genre becomes 255.
    for (const TGenreCase& c :
         {TGenreCase{"AlternRock", 40}, TGenreCase{"Psychadelic", 67}, TGenreCase{"A capella", 123},
          TGenreCase{"Rock", 17}, TGenreCase{"Other", 12}, TGenreCase{"Psychedelic", 67},
          TGenreCase{"Chiptune", 12}, TGenreCase{"24", 24}, TGenreCase{"", 255}}) {
        SCOPED_TRACE(c.Genre);
        TMP3Out encoder(nullptr);
        encoder.SetId3TagTitle("Only a title");
        encoder.SetId3TagGenre(c.Genre);
        const auto mp3 =
            EncodeMp3(encoder, TwoToneFrames(11025, 2, 44100, 440), 2, 44100, Dir.Path("genre.mp3"));
        ASSERT_EQ(std::string(mp3.end() - 128, mp3.end() - 125), "TAG");
        const TTag tag = ReadTag(mp3);
        EXPECT_EQ(tag.Genre, c.Number);
        EXPECT_EQ(tag.Title, "Only a title");
        EXPECT_EQ(tag.Artist, "");
        EXPECT_EQ(tag.Album, "");
        EXPECT_EQ(tag.Year, "");
        EXPECT_EQ(tag.Comment, "");
        // No track was set, so the comment keeps its full 30 bytes in ReadTag.
        EXPECT_EQ(tag.Track, 0);
        const auto frames = Mp3Frames(mp3);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().Offset + frames.back().Length, mp3.size() - 128);
    }
}

TEST_F(MP3Out, EmptyInputGivesOnlyTheFlushedBytesAndTheTag) {
    TMP3Out encoder(nullptr);
    encoder.SetId3TagArtist("Nobody");
    const auto mp3 = EncodeMp3(encoder, {}, 2, 44100, Dir.Path("empty.mp3"));
    ASSERT_GT(mp3.size(), 128u);
    EXPECT_EQ(std::string(mp3.end() - 128, mp3.end() - 125), "TAG");
    // Even without input the flush yields at least one whole frame, and the header's count must
    // agree with what follows it.
    const auto frames = Mp3Frames(mp3);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().Offset + frames.back().Length, mp3.size() - 128);
    EXPECT_EQ(XingHeader(mp3, frames[0]).Frames, frames.size() - 1);
}

TEST_F(MP3Out, StopEndsTheFileCompletelyWithDoneTagAndInfoFrame) {
    const int32_t totalFrames = 44100 * 10;
    TMP3Out encoder(nullptr);
    encoder.SetId3TagTitle("Stopped");
    TPcmSource source(nullptr, TwoToneFrames(totalFrames, 2, 44100, 440), 2, 44100);
    encoder.SetInput(&source);
    encoder.SetFileName(Dir.Path("stop.mp3"));
    // Stops from inside the run's own progress callback, and may ask again if progress is reported
    // once more before the run ends.
    encoder.OnProgress = [&](TComponent*) {
        if (encoder.ProgressPercent() >= 30)
            encoder.StopOutput();
    };
    ASSERT_EQ(RunToEnd(encoder).Error, "");
    // The handler refers to the local encoder, so it is removed once the run is over.
    encoder.OnProgress = nullptr;
    // Proves that the stop came before the input ran out; otherwise the checks below would only
    // describe a normal end.
    EXPECT_LT(source.Position(), source.Size());
    EXPECT_EQ(source.Ends, 1);
    const auto mp3 = FileBytes(Dir.Path("stop.mp3"));
    ASSERT_GT(mp3.size(), 128u);
    EXPECT_EQ(std::string(mp3.end() - 128, mp3.end() - 125), "TAG");
    const auto frames = Mp3Frames(mp3);
    ASSERT_GT(frames.size(), 2u);
    EXPECT_EQ(frames.back().Offset + frames.back().Length, mp3.size() - 128);
    EXPECT_EQ(XingHeader(mp3, frames[0]).Frames, frames.size() - 1);
    const TWavData wav = ParseWav(DecodeToMemory(Dir.Path("stop.mp3")).Bytes);
    // The LAME tag makes the decode exactly what the encoder was given before it stopped.
    EXPECT_EQ(wav.Frames(), source.Position() / 4);
    // The stop is requested at 30 percent; the limit of 60 percent, 264600 of 441000 frames,
    // leaves room for data already on its way.
    EXPECT_LT(wav.Frames(), totalFrames * 6 / 10);
}

TEST_F(MP3Out, RefusedStartsEndThroughTheErrorPathAndReleaseTheRun) {
    struct TRefusal {
        const char* Name;
        int32_t Channels;
        bool NoFileName;
        bool RefuseParameters;
        const char* Message;
    };
    for (const TRefusal& c :
         {TRefusal{"no file name", 2, true, false, "File name is not assigned."},
          TRefusal{"three channels", 3, false, false, "The MP3 encoder takes mono or stereo input only."},
          TRefusal{"parameters refused", 2, false, true,
                   "The MP3 encoder rejected the chosen settings (sample rate, bitrate or channel mode)."}}) {
        SCOPED_TRACE(c.Name);
        TMP3Out encoder(nullptr);
        auto refuse = [](lame_global_flags*) { return -1; };
        // With no refusal asked for, the slot is replaced by its own value, which changes nothing;
        // one declaration then serves all cases.
        TReplacedFunction params(lame::lame_init_params,
                                 c.RefuseParameters ? +refuse : lame::lame_init_params);
        // TwoToneFrames makes two channels for any count but 1, so the three-channel case has data
        // that does not match its count. The run is refused for the count, so the sound does not
        // matter.
        TPcmSource source(nullptr, TwoToneFrames(4410, c.Channels, 44100, 440), c.Channels, 44100);
        encoder.SetInput(&source);
        if (!c.NoFileName)
            encoder.SetFileName(Dir.Path("refused.mp3"));
        std::atomic<int32_t> dones{0};
        std::string message;
        encoder.OnDone = [&](TComponent*) { ++dones; };
        encoder.OnThreadException = [&](TComponent*, const std::exception& E) { message = E.what(); };
        encoder.StartOutput(); // refusals reach OnThreadException on this thread
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(encoder.OutputStatus(), osIdle);
        // Compares the two counts instead of fixing a number, since a refusal may come before or
        // after the input is begun; either way nothing may stay open.
        EXPECT_EQ(source.Begins, source.Ends);
        // Handles what is waiting for this thread first, so that a late OnDone would be counted.
        ProcessMessages();
        EXPECT_EQ(dones, 0);
        // dones, message and source are declared after the encoder and so are destroyed before it.
        // The handlers and the input are detached while all of them still exist.
        encoder.OnDone = nullptr;
        encoder.OnThreadException = nullptr;
        encoder.SetInput(nullptr);
    }
}

// The input is checked before the file is made, so it was begun; it is ended again and nothing runs.
TEST_F(MP3Out, FileThatCannotBeCreatedIsReportedAndTheInputReleased) {
    TMP3Out encoder(nullptr);
    TPcmSource source(nullptr, TwoToneFrames(4410, 2, 44100, 440), 2, 44100);
    encoder.SetInput(&source);
    encoder.SetFileName(Dir.Path("no-such-folder/out.mp3"));
    const std::string error = RunToEnd(encoder).Error;
    // rfind with position 0 tests for a prefix; the rest of the message is free to vary.
    EXPECT_EQ(error.rfind("Cannot create file", 0), 0u) << error;
    EXPECT_EQ(source.Begins, 1);
    EXPECT_EQ(source.Ends, 1);
    EXPECT_EQ(encoder.OutputStatus(), osIdle);
}

TEST_F(MP3Out, RefusedInputLeavesNoFileBehind) {
    TMP3Out encoder(nullptr);
    TPcmSource source(nullptr, TwoToneFrames(4410, 2, 44100, 440), 2, 44100);
    // Changes the count after construction, so the source holds proper stereo data and only its
    // announced format is refused.
    source.ChannelCount = 3;
    encoder.SetInput(&source);
    encoder.SetFileName(Dir.Path("refused.mp3"));
    EXPECT_EQ(RunToEnd(encoder).Error, "The MP3 encoder takes mono or stereo input only.");
    // The format has to be checked before the file is created, or an empty file would remain.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("refused.mp3")));
}

TEST_F(MP3Out, FailedEncodeEndsTheRunAsAnError) {
    TMP3Out encoder(nullptr);
    auto fail = [](lame_global_flags*, short*, int, unsigned char*, int) { return -4; };
    // Setup still goes through the real library; only the encoding of samples fails, and its code
    // -4 must reappear in the message.
    TReplacedFunction encode(lame::lame_encode_buffer_interleaved, +fail);
    TPcmSource source(nullptr, TwoToneFrames(44100, 2, 44100, 440), 2, 44100);
    encoder.SetInput(&source);
    encoder.SetFileName(Dir.Path("failed.mp3"));
    EXPECT_EQ(RunToEnd(encoder).Error, "MP3 encoding failed (encoder error -4).");
    EXPECT_EQ(source.Ends, 1);
    // The encoder is released and can run again.
    encoder.SetInput(nullptr);
}

TEST_F(MP3Out, FailedFlushEndsTheRunAsAnError) {
    TMP3Out encoder(nullptr);
    auto fail = [](lame_global_flags*, unsigned char*, int) { return -1; };
    // The 4410 frames are encoded by the real function. The failure comes only in the last step,
    // after the input has been read, and must still end the run as an error.
    TReplacedFunction flush(lame::lame_encode_flush, +fail);
    TPcmSource source(nullptr, TwoToneFrames(4410, 2, 44100, 440), 2, 44100);
    encoder.SetInput(&source);
    encoder.SetFileName(Dir.Path("failed.mp3"));
    EXPECT_EQ(RunToEnd(encoder).Error, "MP3 encoding failed (encoder error -1).");
    EXPECT_EQ(source.Ends, 1);
    encoder.SetInput(nullptr);
}

TEST_F(MP3Out, MissingLibraryRefusesTheComponent) {
    lame::LibraryFileName = "libqpx-no-such-library.so.0";
    try {
        TMP3Out encoder(nullptr);
        // Not fatal, so the test goes on and the library name below is put back even after this
        // failure.
        ADD_FAILURE() << "created without its library";
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "lame_enc.dll library could not be loaded.");
    }
    // The name is a global. The second constructor must load the library afresh, which shows that
    // one failed load does not block later ones.
    lame::LibraryFileName = "libmp3lame.so.0";
    TMP3Out encoder(nullptr);
    EXPECT_TRUE(lame::LibraryLoaded);
}

TEST_F(MP3Out, LibraryStaysLoadedWhileAnotherEncoderLives) {
    TMP3Out survivor(nullptr);
    // Destroying the second encoder must not unload the library that the survivor still uses.
    TComponent::Free(new TMP3Out(nullptr));
    ASSERT_TRUE(lame::LibraryLoaded);
    // A full run shows that the bound functions still work, beyond the flag saying so.
    const auto mp3 = EncodeMp3(survivor, TwoToneFrames(11025, 2, 44100, 440), 2, 44100, Dir.Path("two.mp3"));
    EXPECT_GT(Mp3Frames(mp3).size(), 2u);
}

} // namespace

// The WAV reader: the header walk over built images, PCM delivery in pieces, Loop, ranges, memory streams
// and the refusal of sources it cannot deliver.
#include "support/adpcm_formats.h"
#include "support/output_run.h"
#include "support/scratch_files.h"
#include "support/wav_image.h"
#include "wave_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The default payload of most images here. 1000 bytes are 250 frames of 16-bit stereo, so a reader
// that delivers whole frames returns all of it, and the sizes and counts expected below are worked
// out from that length.
const std::vector<uint8_t> Audio = PatternBytes(1000);

// The plainest layout: 12 bytes of RIFF header, 24 of "fmt " chunk and 8 of "data" header put the
// audio at offset 44. Other helpers and expected offsets build on that arithmetic.
std::vector<uint8_t> Canonical(const std::vector<uint8_t>& Data = Audio) {
    return TWavImage().Format(PcmFormat(2, 44100, 16)).Data(Data).Bytes();
}

// Overwrites the four chunk IDs in place, so sizes and offsets stay as they were. The fixed
// positions hold only for an image laid out like Canonical(): the "data" ID sits at 36 because 12
// bytes of RIFF header, 8 of chunk header and a 16-byte "fmt " body come before it. Each ID must
// point to at least four bytes; memcpy copies a zero byte among them like any other.
std::vector<uint8_t> WithIds(std::vector<uint8_t> Image, const char* Riff, const char* Wave, const char* Fmt,
                             const char* Data) {
    std::memcpy(&Image[0], Riff, 4);
    std::memcpy(&Image[8], Wave, 4);
    std::memcpy(&Image[12], Fmt, 4);
    std::memcpy(&Image[36], Data, 4);
    return Image;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> First, const std::vector<uint8_t>& Second) {
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

// A chunk with an odd body and no pad byte after it.
std::vector<uint8_t> UnpaddedChunk(const char* Id, uint32_t Size) {
    std::vector<uint8_t> bytes(Id, Id + 4);
    // The size field counts the body alone, as RIFF asks, while the chunk takes up 8 + Size bytes.
    // With an odd Size the next chunk therefore starts at an odd offset, where a reader that
    // always skips a pad byte would miss its ID by one.
    PutLE32(bytes, Size);
    bytes.resize(8 + Size, 0x5A);
    return bytes;
}

// Places the audio at a chosen offset: 12 + 24 + 8 + JunkSize + 8, that is 52 + JunkSize. A
// JunkSize of 3 gives 55, and 8143 gives 8195 with the "data" header at 8187, so that header lies
// across the 8192-byte mark.
std::vector<uint8_t> PcmWithJunk(uint32_t JunkSize) {
    return TWavImage()
        .Format(PcmFormat(2, 44100, 16))
        .Raw(UnpaddedChunk("junk", JunkSize))
        .Data(Audio)
        .Bytes();
}

// One image and what the reader must make of it. DataOffset and Size are in bytes, Size being what
// a run delivers and not what the chunk header claims. Rows of type wtUnsupported leave both at 0
// and must set Refusal, since the test searches the message for it; the other rows leave it null
// and must not reach that search.
struct THeaderCase {
    const char* Name;
    std::vector<uint8_t> Image;
    TWavType Type;
    int32_t DataOffset = 0;
    int32_t Size = 0;
    std::vector<uint8_t> Delivered;
    const char* Refusal = nullptr; // part of the message of an unsupported file
};

std::vector<THeaderCase> HeaderCases() {
    TWavFormat shortFormat = PcmFormat(2, 44100, 16);
    const std::vector<uint8_t> fullBody = FormatBody(shortFormat);
    // An odd length is whole only for one-byte frames, so the 8-bit mono row expects all 999 bytes
    // back.
    const std::vector<uint8_t> oddAudio = PatternBytes(999);
    TWavFormat layer2 = PcmFormat(2, 44100, 16);
    layer2.FormatTag = 80;
    TWavFormat wrongAlign = PcmFormat(2, 44100, 24);
    // Stereo at 24 bits needs 6 bytes a frame, so a block of 4 contradicts the other fields and
    // the format has to be refused.
    wrongAlign.BlockAlign = 4;
    TWavFormat extensible = PcmFormat(2, 44100, 16);
    // 65534 is the extensible tag, which takes its real format from a sub-format in the extension.
    // This body stays a plain PCM one without that extension, so nothing says what the samples
    // are.
    extensible.FormatTag = 65534;
    const char* notWav = "not a WAV file";
    // Offsets add up chunk by chunk. The row with "bext" and "iXML" has 12 + (8 + 603 + 1) + 24 +
    // (8 + 33 + 1) + 8 = 698, each odd body being followed by a pad byte. Sizes are cut to what
    // can be delivered: a claim of 5000 falls to the 1000 bytes present, 1003 bytes to 250 whole
    // frames, and 1000 bytes of six-channel audio to 83 frames of 12 bytes, or 996. The RF64 row
    // takes 800 from ds64 although 1000 bytes follow.
    return {
        {"canonical", Canonical(), wtPCM, 44, 1000, Audio},
        {"100 leading bytes", Concat(PatternBytes(100, 1), Canonical()), wtPCM, 144, 1000, Audio},
        {"mixed-case IDs", WithIds(Canonical(), "RiFf", "wAvE", "FMT ", "DaTa"), wtPCM, 44, 1000, Audio},
        {"zero byte in fmt", WithIds(Canonical(), "RIFF", "WAVE", std::string("fmt\0", 4).c_str(), "data"),
         wtPCM, 44, 1000, Audio},
        {"LIST before data",
         TWavImage().Format(PcmFormat(2, 44100, 16)).Chunk("LIST", PatternBytes(26)).Data(Audio).Bytes(),
         wtPCM, 78, 1000, Audio},
        {"LIST after data",
         TWavImage().Format(PcmFormat(2, 44100, 16)).Data(Audio).Chunk("LIST", PatternBytes(40)).Bytes(),
         wtPCM, 44, 1000, Audio},
        {"odd chunk without pad", PcmWithJunk(3), wtPCM, 55, 1000, Audio},
        {"odd 8-bit data", TWavImage().Format(PcmFormat(1, 8000, 8)).Data(oddAudio).Bytes(), wtPCM, 44, 999,
         oddAudio},
        {"fact in PCM",
         TWavImage().Format(PcmFormat(2, 44100, 16)).Chunk("fact", FactBody(250)).Data(Audio).Bytes(), wtPCM,
         56, 1000, Audio},
        {"data header at 8187", PcmWithJunk(8143), wtPCM, 8195, 1000, Audio},
        {"data header far past 8 KB", PcmWithJunk(100001), wtPCM, 100053, 1000, Audio},
        {"bext before fmt, iXML of odd size with its pad byte",
         TWavImage()
             .Chunk("bext", PatternBytes(603))
             .Format(PcmFormat(2, 44100, 16))
             .Chunk("iXML", PatternBytes(33))
             .Data(Audio)
             .Bytes(),
         wtPCM, 698, 1000, Audio},
        {"data larger than the file",
         TWavImage().Format(PcmFormat(2, 44100, 16)).Chunk("data", Audio, 5000).Bytes(), wtPCM, 44, 1000,
         Audio},
        {"data size placeholder",
         TWavImage().Format(PcmFormat(2, 44100, 16)).Chunk("data", Audio, 0xFFFFFFFF).Bytes(), wtPCM, 44,
         1000, Audio},
        {"RIFF and data sizes of a streaming writer",
         TWavImage()
             .RiffSize(0xFFFFFFFF)
             .Format(PcmFormat(2, 44100, 16))
             .Chunk("data", Audio, 0xFFFFFFFF)
             .Bytes(),
         wtPCM, 44, 1000, Audio},
        {"RF64 with its sizes in ds64",
         TWavImage()
             .Rf64()
             .RiffSize(0xFFFFFFFF)
             .Chunk("ds64", Ds64Body(1000 + 80, 800, 200))
             .Format(PcmFormat(2, 44100, 16))
             .Chunk("data", Audio, 0xFFFFFFFF)
             .Bytes(),
         wtPCM, 80, 800, Slice(Audio, 0, 800)},
        {"data ending inside a frame", Canonical(PatternBytes(1003)), wtPCM, 44, 1000, Audio},
        {"six channels", TWavImage().Format(PcmFormat(6, 44100, 16)).Data(Audio).Bytes(), wtPCM, 44, 996,
         Slice(Audio, 0, 996)},
        {"data before fmt",
         TWavImage().Data(Audio).Format(PcmFormat(2, 44100, 16)).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "no \"fmt \" chunk"},
        {"no data chunk",
         TWavImage().Format(PcmFormat(2, 44100, 16)).Chunk("LIST", Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "no \"data\" chunk"},
        {"MPEG layer 1 or 2",
         TWavImage().Format(layer2).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "format tag 80)"},
        {"extensible without its extension",
         TWavImage().Format(extensible).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "format tag 65534)"},
        {"extensible of an unknown sub-format",
         TWavImage().Format(ExtensibleFormat(0x50, 2, 44100, 16, 16, 3)).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "sub-format"},
        {"not RIFF at all", PatternBytes(3000), wtUnsupported, 0, 0, {}, notWav},
        {"empty", {}, wtUnsupported, 0, 0, {}, notWav},
        {"24 bits in 2 bytes",
         TWavImage().Format(wrongAlign).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "24 bits per sample in blocks of 4 bytes"},
        {"zero channels",
         TWavImage().Format(PcmFormat(0, 44100, 16)).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "0 channels"},
        {"more channels than a refill holds",
         TWavImage().Format(PcmFormat(9000, 8000, 8)).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "9000 channels"},
        {"fmt body too short",
         TWavImage().Chunk("fmt ", {fullBody.begin(), fullBody.begin() + 14}).Data(Audio).Bytes(),
         wtUnsupported,
         0,
         0,
         {},
         "0 bits per sample"},
    };
}

TEST(WaveInHeader, WalksEveryBuiltImageAsTheLayoutSays) {
    // One reader serves all the rows on purpose, so values left from one file can show up in the
    // next. The first refused row follows the six-channel one, for instance, and must report 0
    // channels, not 6.
    TProbeWaveIn reader(nullptr);
    for (const THeaderCase& row : HeaderCases()) {
        SCOPED_TRACE(row.Name);
        // The previous row's file leaves its values behind; an unsupported file must not report them.
        TImageStream stream(row.Image);
        reader.AssignInputStream(&stream);
        if (row.Type != wtUnsupported) {
            // The run comes before the parameter checks, and Position() is expected to keep the
            // delivered length after the run has ended.
            EXPECT_EQ(ReadAll(reader, 300), row.Delivered);
            EXPECT_EQ(reader.WavType(), row.Type);
            EXPECT_EQ(reader.DataOffset, row.DataOffset);
            EXPECT_EQ(reader.Size(), row.Size);
            EXPECT_EQ(reader.Position(), static_cast<int32_t>(row.Delivered.size()));
            continue;
        }
        // A refusal has to come from BeginReading itself, before any data is asked for. Only part
        // of the message is compared, so its wording may change around the part that names the
        // cause.
        try {
            reader.BeginReading();
            ADD_FAILURE() << "BeginReading accepted an unsupported file";
        } catch (const EAudioException& E) {
            EXPECT_NE(std::string(E.what()).find(row.Refusal), std::string::npos) << E.what();
        }
        // A refused start must leave no run behind: the reader is idle, nothing stays open, and
        // the queries answer with zeros instead of throwing. The next row depends on this, as it
        // assigns a new stream to the same reader.
        EXPECT_FALSE(reader.Busy());
        EXPECT_EQ(reader.OpenCount, 0);
        EXPECT_EQ(reader.WavType(), wtUnsupported);
        EXPECT_EQ(reader.Channels(), 0);
        EXPECT_EQ(reader.SampleRate(), 0);
        EXPECT_EQ(reader.BitsPerSample(), 0);
        EXPECT_EQ(reader.DurationSeconds(), 0);
    }
}

// Kept at their size, 24- and 32-bit PCM and 32-bit float come out byte for byte, in refills of whole frames,
// and the writer makes the same file of them again; 64-bit float is still reduced to 16 bits.
TEST(WaveInRead, WideSamplesKeptAtTheirSizeRoundTripThroughTheWriter) {
    struct TRow {
        const char* Name;
        TWavFormat Format;
        int32_t Bits; // delivered
        bool Float;
    };
    const std::vector<TRow> rows = {
        {"24-bit stereo", PcmFormat(2, 96000, 24), 24, false},
        {"24-bit extensible mono", ExtensibleFormat(1, 1, 48000, 24, 24, 4), 24, false},
        {"32-bit stereo", PcmFormat(2, 44100, 32), 32, false},
        {"32-bit float", ExtensibleFormat(3, 2, 44100, 32, 32, 3), 32, true},
        {"64-bit float", ExtensibleFormat(3, 1, 44100, 64, 64, 4), 16, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // Not a multiple of any of the frame sizes: every refill must still end on a frame.
        std::vector<uint8_t> audio(row.Format.BlockAlign * 7001);
        // The i / 251 term breaks the 256-byte period of i * 37: byte 0 is 0, while byte 256 is
        // 9473 modulo 256, which is 1. Data shifted by a whole period would otherwise compare
        // equal.
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = static_cast<uint8_t>(i * 37 + i / 251);
        TImageStream stream(TWavImage().Format(row.Format).Data(audio).Bytes());
        TWaveIn reader(nullptr);
        reader.AssignInputStream(&stream);
        reader.SetKeepSampleSize(true);
        EXPECT_EQ(reader.BitsPerSample(), row.Bits);
        EXPECT_EQ(reader.FloatSamples(), row.Float);
        std::vector<int32_t> pieces;
        const std::vector<uint8_t> delivered = ReadAll(reader, 65536, &pieces);
        // The 64-bit float row ends here: its samples were converted, so neither the byte
        // comparison nor the round trip applies to it.
        if (row.Bits == 16)
            continue;
        EXPECT_EQ(delivered, audio);
        for (const int32_t piece : pieces)
            EXPECT_EQ(piece % row.Format.BlockAlign, 0);

        TMemoryStream written;
        TWaveOut output(nullptr);
        // The bytes of 32-bit integers and 32-bit floats look alike, so the writer has to be told
        // which they are. Without this the float row could not come back as float.
        output.SetFloatSamples(reader.FloatSamples());
        // The reader has already been read to its end by ReadAll, so this also relies on a second
        // run starting again from the first frame.
        output.SetInput(&reader);
        output.AssignOutputStream(&written);
        TRunEvents events(output);
        RunToEnd(output, events);
        // Fatal on purpose: the stream read back below holds a complete file only if the output
        // finished.
        ASSERT_EQ(events.Done, 1);
        TImageStream again({written.Memory(), written.Memory() + written.Size()});
        TWaveIn back(nullptr);
        back.AssignInputStream(&again);
        back.SetKeepSampleSize(true);
        EXPECT_EQ(back.FloatSamples(), row.Float);
        EXPECT_EQ(ReadAll(back), audio);
    }
}

TEST(WaveInRead, DeliversFullPiecesThenTheRemainderThenZero) {
    // 176400 bytes are 44100 frames of 4 bytes, exactly one second at this rate, which gives the
    // duration and TotalSamples expected below.
    TImageStream stream(Canonical(PatternBytes(176400)));
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    EXPECT_EQ(reader.DurationSeconds(), 1);
    std::vector<int32_t> counts;
    const std::vector<uint8_t> data = ReadAll(reader, 4096, &counts);
    EXPECT_EQ(reader.WavType(), wtPCM);
    EXPECT_EQ(reader.TotalSamples, 44100);
    // 43 full pieces make 176128 bytes, the 44th holds the remaining 272, and the 45th is the zero
    // that ends the run, which ReadAll records too. The assertion is fatal because the checks
    // below index up to counts[44].
    ASSERT_EQ(counts.size(), 45u);
    for (size_t i = 0; i < 43; ++i)
        EXPECT_EQ(counts[i], 4096) << i;
    EXPECT_EQ(counts[43], 176400 - 43 * 4096);
    EXPECT_EQ(counts[44], 0);
    EXPECT_EQ(data, PatternBytes(176400));
}

TEST(WaveInRead, ParameterQueriesDuringARunNeitherReopenNorDisturbIt) {
    TImageStream stream(Canonical(PatternBytes(40000)));
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    reader.BeginReading();
    std::vector<uint8_t> data(40000);
    int32_t got = reader.ReadData(data.data(), 5000);
    // Asked in the middle of the run, after 5000 bytes. A query that opened the source again would
    // raise OpenCount above 1 or move the read position, and the comparison of the whole buffer at
    // the end would then fail.
    EXPECT_EQ(reader.Channels(), 2);
    EXPECT_EQ(reader.SampleRate(), 44100);
    EXPECT_EQ(reader.BitsPerSample(), 16);
    EXPECT_EQ(reader.OpenCount, 1);
    // Each call asks for no more than the room left in the buffer, and a count of zero ends the
    // loop.
    while (const int32_t n = reader.ReadData(data.data() + got, 40000 - got))
        got += n;
    reader.EndReading();
    EXPECT_EQ(got, 40000);
    EXPECT_EQ(data, PatternBytes(40000));
}

TEST(WaveInRead, LoopStartsOverFromTheBeginning) {
    TImageStream stream(Canonical());
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    reader.SetLoop(true);
    reader.BeginReading();
    std::vector<uint8_t> piece(300);
    std::vector<uint8_t> data;
    std::vector<int32_t> counts;
    // A looping run has no closing zero to stop on, so the number of reads is fixed. Nine reads
    // bring 2300 bytes, enough for two complete passes and the start of a third.
    for (int i = 0; i < 9; ++i) {
        const int32_t n = reader.ReadData(piece.data(), 300);
        counts.push_back(n);
        data.insert(data.end(), piece.begin(), piece.begin() + n);
    }
    reader.EndReading();
    // A piece does not run across the end of the audio: the fourth read returns the last 100 bytes
    // alone, and the fifth starts over with a full 300.
    EXPECT_EQ(counts, (std::vector<int32_t>{300, 300, 300, 100, 300, 300, 300, 100, 300}));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 1000), Audio);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 1000, data.begin() + 2000), Audio);
    EXPECT_EQ(reader.OpenCount, 0);
}

TEST(WaveInRead, SampleRangesSeekAndShortenTheRun) {
    // 5000 frames of 16-bit stereo.
    const std::vector<uint8_t> audio = PatternBytes(20000);
    TImageStream stream(Canonical(audio));
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    // Ranges count frames, not bytes. Skipping 100 frames of 4 bytes leaves 20000 - 400 = 19600,
    // and Size() reports this shortened length once the run has begun.
    reader.SetStartSample(100);
    reader.BeginReading();
    EXPECT_EQ(reader.Size(), 19600);
    reader.EndReading();
    EXPECT_EQ(ReadAll(reader), std::vector<uint8_t>(audio.begin() + 400, audio.end()));

    // The range stays set from one run to the next, so the start has to be put back to 0 before
    // the end is tested alone. The end is exclusive: 1000 frames, numbered 0 to 999, make 4000
    // bytes.
    reader.SetStartSample(0);
    reader.SetEndSample(1000);
    EXPECT_EQ(ReadAll(reader), std::vector<uint8_t>(audio.begin(), audio.begin() + 4000));
    EXPECT_EQ(reader.Size(), 4000);
}

TEST(WaveInRead, AssignedStreamIsRewoundAndKeptAfterTheRun) {
    TImageStream stream(Canonical());
    {
        TProbeWaveIn reader(nullptr);
        reader.AssignInputStream(&stream);
        EXPECT_EQ(ReadAll(reader), Audio);
        EXPECT_EQ(stream.Position(), 0);
        // A query outside a run may have to look at the header again, so the stream position is
        // checked once more after it.
        EXPECT_EQ(reader.Channels(), 2);
        EXPECT_EQ(stream.Position(), 0);
    }
    // The reader is gone; the stream is whole and still the caller's.
    EXPECT_EQ(stream.Bytes(), Canonical());
}

TEST(WaveInRead, ReadsFilesByNameAndReportsThoseItCannotOpen) {
    TScratchDir dir;
    TProbeWaveIn reader(nullptr);
    reader.SetFileName(dir.Write("in.wav", Canonical()));
    EXPECT_EQ(ReadAll(reader), Audio);
    EXPECT_EQ(reader.OpenCount, 0);

    // The new name replaces the file read just before. Both a run and a plain parameter query must
    // report the failure to open, not answer from the earlier file, and the reader must stay idle
    // afterwards.
    reader.SetFileName(dir.Path("missing.wav"));
    EXPECT_THROW(reader.BeginReading(), EFOpenError);
    EXPECT_THROW(reader.Channels(), EFOpenError);
    EXPECT_EQ(reader.OpenCount, 0);
    EXPECT_FALSE(reader.Busy());
}

// Goes through the states in order: no run, no source, then a run already open. The stream is
// assigned only after the second check, which needs a reader with neither stream nor file name.
TEST(WaveInRead, RunContractErrors) {
    TImageStream stream(Canonical());
    TProbeWaveIn reader(nullptr);
    uint8_t byte = 0;
    try {
        reader.ReadData(&byte, 1);
        ADD_FAILURE() << "ReadData outside a run";
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "The Stream is not opened");
    }
    try {
        reader.BeginReading();
        ADD_FAILURE() << "BeginReading without a file";
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "The file name is not assigned");
    }
    reader.AssignInputStream(&stream);
    reader.BeginReading();
    try {
        reader.BeginReading();
        ADD_FAILURE() << "BeginReading twice";
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "The component is Busy");
    }
    reader.EndReading();
}

TEST(WaveInRead, MpegLayer3InWavWithoutADecoderIsRefusedWithTheReason) {
    TWavFormat mp3;
    // Tag 85 marks MPEG Layer III, which gets past the format check that turns tag 80 away by
    // number. The refusal comes from decoding instead, hence the different message expected here.
    mp3.FormatTag = 85;
    mp3.Channels = 2;
    mp3.SampleRate = 44100;
    mp3.BitsPerSample = 0;
    TImageStream stream(TWavImage().Format(mp3).Chunk("fact", FactBody(44100)).Data(Audio).Bytes());
    TProbeWaveIn reader(nullptr);
    reader.AssignInputStream(&stream);
    try {
        reader.BeginReading();
        ADD_FAILURE() << "BeginReading accepted MPEG data it cannot decode";
    } catch (const EAudioException& E) {
        EXPECT_NE(std::string(E.what()).find("could not be decoded"), std::string::npos) << E.what();
    }
    EXPECT_FALSE(reader.Busy());
    // The failed start must also give the caller's stream back at its beginning, as a completed
    // run does.
    EXPECT_EQ(stream.Position(), 0);
}

} // namespace

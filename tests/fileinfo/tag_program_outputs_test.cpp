// The tag writer on files as the program's own outputs write them (the state a converted file is tagged
// in): every field arrives, the audio stays decodable, and the MP3 encoder's ID3v1 tag stays byte for byte.
#include "tag_files.h"

#include "codecs/audio_vorbis.h"
#include "codecs/bindings/codec_libraries.h"
#include "codecs/flac_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "fileinfo/tag_reader.h"
#include "fileinfo/tag_writer.h"
#include "support/external_program.h"
#include "support/output_run.h"
#include "support/pcm_source.h"
#include "support/test_signals.h"
#include "wav/wave_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

class TagProgramOutputs : public ::testing::Test {
protected:
    // The libraries are loaded once for the whole suite, before the test constructs an encoder
    // output.
    static void SetUpTestSuite() { LoadCodecLibraries(); }
    static void TearDownTestSuite() { UnloadCodecLibraries(); }

    // Owner of the sources and outputs that the test makes with new; the test itself deletes none
    // of them.
    TComponent Owner{nullptr};
};

// One output class with the format its file is tagged as. Make builds the output under the given
// owner. An empty Checker means that no peer decodes the file.
struct TOutputCase {
    const char* Extension;
    TTagFormat Format;
    std::function<TAudioFileOut*(TComponent&)> Make;
    // A peer that decodes the file to the end; "{}" stands for the file.
    std::vector<std::string> Checker;
};

TEST_F(TagProgramOutputs, TaggedOutputsKeepTheirAudioAndTheEncodersId3v1) {
    const std::vector<TOutputCase> cases{
        {".mp3",
         TTagFormat::Mp3,
         [](TComponent& Owner) {
             // The title and genre give the encoder something to put in its own tag. The title
             // differs from FullTag's, so the comparison of fields would show it if it won over
             // the one written later.
             auto* mp3 = new TMP3Out(&Owner);
             mp3->SetId3TagTitle("Encoder title");
             mp3->SetId3TagGenre("Jazz");
             return mp3;
         },
         {"ffmpeg", "-v", "error", "-i", "{}", "-f", "null", "-"}},
        {".ogg", TTagFormat::OggVorbis, [](TComponent& Owner) { return new TVorbisOut(&Owner); }, {}},
        {".opus",
         TTagFormat::Opus,
         [](TComponent& Owner) { return new TOpusOut(&Owner); },
         {"opusinfo", "-q", "{}"}},
        {".flac",
         TTagFormat::Flac,
         [](TComponent& Owner) { return new TFLACOut(&Owner); },
         {"flac", "-t", "-s", "{}"}},
        {".wav",
         TTagFormat::Wav,
         [](TComponent& Owner) { return new TWaveOut(&Owner); },
         {"sox", "-V1", "{}", "-n"}},
    };
    // FullTag carries the cover, so without ffmpeg the whole test is skipped, even for outputs
    // that do not need it.
    if (CoverJpeg().empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    for (const TOutputCase& output : cases) {
        SCOPED_TRACE(output.Extension);
        TScratchDir dir;
        const std::string path = dir.Path(std::string("out") + output.Extension);
        auto* source = new TPcmSource(&Owner, SineFrames(22050, 2, 44100, 440), 2, 44100);
        TAudioFileOut* out = output.Make(Owner);
        out->SetInput(source);
        out->SetFileName(path);
        // The run has to finish before the file is read or tagged; otherwise the bytes kept below
        // would not be the complete encoded file.
        ASSERT_TRUE(RunToEnd(*out).Done);
        // Kept from before tagging, as the reference for the MP3 byte comparisons.
        const std::vector<uint8_t> encoded = FileBytes(path);

        WriteTags(path, output.Format, FullTag(), {.Id3v2 = TId3v2Version::V23, .Encoder = "Quillaphonetix"});
        const TTagModel read = ReadTags(path);
        // WAV is checked by two fields alone. Its two artists come back as one value joined with
        // "; ".
        if (output.Format == TTagFormat::Wav) {
            EXPECT_EQ(read.Value("TITLE"), FullTag().Value("TITLE"));
            EXPECT_EQ(read.Value("ARTIST"), "Артист; Second Artist");
        } else {
            TTagModel expected = FullTag();
            expected.Set("ENCODER", "Quillaphonetix");
            // Opus holds the gains as R128 values, which have no counterpart for the peaks.
            if (output.Format == TTagFormat::Opus) {
                expected.Remove("REPLAYGAIN_TRACK_PEAK");
                expected.Remove("REPLAYGAIN_ALBUM_PEAK");
            }
            EXPECT_EQ(FieldMap(read), FieldMap(expected));
            EXPECT_EQ(read.Pictures, expected.Pictures);
        }
        if (output.Format == TTagFormat::Mp3) {
            const std::vector<uint8_t> written = FileBytes(path);
            // Keeps the step back of 128 bytes from the end inside the vector.
            ASSERT_GT(written.size(), 128u);
            EXPECT_TRUE(std::equal(encoded.end() - 128, encoded.end(), written.end() - 128));
            // The whole encoded file has to be the tail of the tagged one: new bytes may go in
            // front of the audio, but nothing may change or be added after the first encoded byte.
            EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(),
                                   written.end() - static_cast<std::ptrdiff_t>(encoded.size())));
        }
        if (output.Checker.empty())
            continue;
        std::vector<std::string> check = output.Checker;
        check[0] = FindProgram(check[0]);
        // A peer that is not installed drops just this last check; the comparisons above have
        // already counted.
        if (check[0].empty())
            continue;
        // Replaces whole arguments equal to "{}", so the path is passed as one argument whatever
        // characters it holds.
        std::replace(check.begin(), check.end(), std::string("{}"), path);
        EXPECT_EQ(RunProgram(check), 0);
    }
}

} // namespace

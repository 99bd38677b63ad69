// What the tag writer leaves of the file around the tag: the MP3 encoder's ID3v1 tag and audio, the FLAC
// audio with its padding, the encoder's name; and its errors.
#include "tag_files.h"

#include "fileinfo/tag_reader.h"
#include "fileinfo/tag_writer.h"
#include "platform/byte_fields.h"
#include "support/external_program.h"
#include "support/wav_image.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Count is clamped to the file's size, so a file shorter than Count comes back whole instead of
// the iterator moving before its beginning.
std::vector<uint8_t> Tail(const std::vector<uint8_t>& Bytes, size_t Count) {
    return std::vector<uint8_t>(Bytes.end() - static_cast<std::ptrdiff_t>(std::min(Count, Bytes.size())),
                                Bytes.end());
}

// Bytes of an MP3 file after its ID3v2 tag.
std::vector<uint8_t> AfterId3v2(const std::vector<uint8_t>& Bytes) {
    // A file without an ID3v2 tag comes back whole, so the comparison with the encoder's bytes
    // also holds when no tag was written.
    if (Bytes.size() < 10 || !HasBytes(Bytes.data(), "ID3", 3))
        return Bytes;
    // The size is stored in four bytes of seven bits, high byte first, and leaves out the 10-byte
    // header. The bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the audio would start at 267. The
    // tag must lie wholly within the file, as the sum is not compared with its length.
    const size_t size =
        10 + (size_t{Bytes[6]} << 21 | size_t{Bytes[7]} << 14 | size_t{Bytes[8]} << 7 | Bytes[9]);
    return std::vector<uint8_t>(Bytes.begin() + static_cast<std::ptrdiff_t>(size), Bytes.end());
}

TEST(TagWriter, Mp3KeepsTheEncodersId3v1TagAndAudio) {
    // The number is the major version expected in byte 3 of the file; 0 marks the case in which no
    // ID3v2 tag may be there.
    const std::pair<TId3v2Version, int> versions[] = {
        {TId3v2Version::V23, 3}, {TId3v2Version::V24, 4}, {TId3v2Version::None, 0}};
    for (const auto& [version, versionByte] : versions) {
        SCOPED_TRACE(versionByte);
        TScratchDir dir;
        const std::string path = UntaggedAudio(dir, "out", TTagFormat::Mp3);
        // The encoder's bytes, its ID3v1 tag included, are the reference for what the writer must
        // leave alone.
        const std::vector<uint8_t> encoded = FileBytes(path);
        TTagModel tags;
        // ID3v1 has room for 30 characters of title, so reading this one back in full shows that
        // it came from the ID3v2 tag.
        tags.Set("TITLE", "A title longer than the thirty characters of ID3v1");
        // Written twice: the second time rewrites the first tag.
        WriteTags(path, TTagFormat::Mp3, FullTag(), {.Id3v2 = version, .Encoder = ""});
        // This write sets TITLE alone, so a MOOD or a picture found afterwards would be left over
        // from the first write: the tag is replaced, not merged.
        WriteTags(path, TTagFormat::Mp3, tags, {.Id3v2 = version, .Encoder = ""});
        const std::vector<uint8_t> written = FileBytes(path);
        EXPECT_EQ(Tail(written, 128), EncoderId3v1Tag());
        EXPECT_EQ(AfterId3v2(written), encoded);
        // Without an ID3v2 tag there is no version byte to look at, and the file must equal the
        // encoder's from its first byte.
        if (versionByte == 0) {
            EXPECT_EQ(written, encoded);
            continue;
        }
        // Stops the test before byte 3 of a shorter file is read.
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ(written[3], versionByte);
        const TTagModel read = ReadTags(path);
        EXPECT_EQ(read.Value("TITLE"), tags.Value("TITLE"));
        EXPECT_FALSE(read.Has("MOOD"));
        EXPECT_TRUE(read.Pictures.empty());
        // The fields the ID3v2 tag lacks still come from the ID3v1 tag.
        EXPECT_EQ(read.Value("ARTIST"), "Artist");
    }
}

// The first write uses the default options. Writing with None afterwards must take out the whole
// tag, leaving neither an empty header nor padding, or the bytes would differ from the encoder's.
TEST(TagWriter, Id3v2NoneRemovesAnEarlierTag) {
    TScratchDir dir;
    const std::string path = UntaggedAudio(dir, "out", TTagFormat::Mp3);
    const std::vector<uint8_t> encoded = FileBytes(path);
    WriteTags(path, TTagFormat::Mp3, FullTag());
    WriteTags(path, TTagFormat::Mp3, FullTag(), {.Id3v2 = TId3v2Version::None, .Encoder = ""});
    EXPECT_EQ(FileBytes(path), encoded);
}

// The metadata blocks of a FLAC file: type and length of each, and where the audio starts.
struct TFlacBlocks {
    // In file order; the type comes without the last-block flag, and the length without the
    // block's own 4-byte header.
    std::vector<std::pair<int, size_t>> Blocks;
    size_t AudioAt = 0;
};

// Hops from block header to block header until one carries the last-block flag. It expects a whole
// FLAC file: the marker is not checked, and in a cut one AudioAt could lie past the end, where
// FlacAudio must not start.
TFlacBlocks FlacBlocks(const std::vector<uint8_t>& Bytes) {
    TFlacBlocks blocks;
    // Skips the four bytes "fLaC".
    size_t at = 4;
    while (at + 4 <= Bytes.size()) {
        // The length is 24 bits, high byte first: 0x00, 0x20, 0x00 is 8192.
        const size_t length = size_t{Bytes[at + 1]} << 16 | size_t{Bytes[at + 2]} << 8 | Bytes[at + 3];
        // The top bit of the byte is the last-block flag and the other seven are the type, so 0x81
        // is a padding block (type 1) that ends the metadata.
        blocks.Blocks.push_back({Bytes[at] & 0x7F, length});
        const bool last = (Bytes[at] & 0x80) != 0;
        // Moves on before the flag is acted upon, so that after the last block the offset is that
        // of the audio.
        at += 4 + length;
        if (last)
            break;
    }
    blocks.AudioAt = at;
    return blocks;
}

std::vector<uint8_t> FlacAudio(const std::vector<uint8_t>& Bytes) {
    return std::vector<uint8_t>(Bytes.begin() + static_cast<std::ptrdiff_t>(FlacBlocks(Bytes).AudioAt),
                                Bytes.end());
}

TEST(TagWriter, FlacGetsPaddingAndIsEditedInPlaceWhenTheTagFits) {
    TScratchDir dir;
    const std::string path = UntaggedAudio(dir, "out", TTagFormat::Flac);
    if (path.empty() || CoverJpeg().empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<uint8_t> encoded = FileBytes(path);
    // The reference decoder is optional: without it only the final decoding check is left out.
    const std::string flac = FindProgram("flac");

    WriteTags(path, TTagFormat::Flac, FullTag());
    const std::vector<uint8_t> tagged = FileBytes(path);
    const TFlacBlocks blocks = FlacBlocks(tagged);
    ASSERT_FALSE(blocks.Blocks.empty());
    // FLAC requires STREAMINFO, type 0, to be the first block.
    EXPECT_EQ(blocks.Blocks.front().first, 0);
    EXPECT_EQ(blocks.Blocks.back(), (std::pair<int, size_t>{1, 8192}));
    // Type 6 is a picture: the cover must be there once.
    EXPECT_EQ(
        std::count_if(blocks.Blocks.begin(), blocks.Blocks.end(), [](const auto& B) { return B.first == 6; }),
        1);
    EXPECT_EQ(FlacAudio(tagged), FlacAudio(encoded));

    // A smaller tag takes the old blocks' room: same size, the padding grows.
    TTagModel small;
    small.Set("TITLE", "Short");
    WriteTags(path, TTagFormat::Flac, small);
    const std::vector<uint8_t> edited = FileBytes(path);
    EXPECT_EQ(edited.size(), tagged.size());
    // The bytes the smaller tag saves go to the padding, which therefore exceeds the 8192 it had.
    EXPECT_GT(FlacBlocks(edited).Blocks.back().second, 8192u);
    EXPECT_EQ(ReadTags(path).Value("TITLE"), "Short");
    EXPECT_TRUE(ReadTags(path).Pictures.empty());

    // A larger one than the room makes the file new, again with 8 KiB of padding.
    TTagModel large = FullTag();
    // The room is what the blocks of the full tag and 8192 bytes of padding took, so 40000 bytes
    // of lyrics on top of that tag cannot fit.
    large.Set("LYRICS", std::string(40000, 'l'));
    WriteTags(path, TTagFormat::Flac, large);
    const std::vector<uint8_t> grown = FileBytes(path);
    EXPECT_EQ(FlacBlocks(grown).Blocks.back(), (std::pair<int, size_t>{1, 8192}));
    EXPECT_EQ(FlacAudio(grown), FlacAudio(encoded));
    EXPECT_EQ(ReadTags(path).Value("LYRICS"), large.Value("LYRICS"));
    // No working file may stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tagging"));
    if (!flac.empty()) {
        // With -t the decoder only tests the stream, and exit code 0 means that it decoded without
        // error.
        EXPECT_EQ(RunProgram({flac, "-t", "-s", path}), 0);
    }
}

TEST(TagWriter, EncoderNamedOnlyWhenAsked) {
    const TTagFormat formats[] = {TTagFormat::Mp3,  TTagFormat::OggVorbis, TTagFormat::Opus,
                                  TTagFormat::Flac, TTagFormat::Wav,       TTagFormat::Mp4};
    for (const TTagFormat format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        TScratchDir dir;
        const std::string path = UntaggedAudio(dir, "out", format);
        // The skip leaves the test function, so the formats after this one are not run either.
        if (path.empty())
            GTEST_SKIP() << "ffmpeg is not installed";
        TTagModel tags;
        tags.Set("TITLE", "Title");
        // An ENCODER copied from the source must not reach the file: the option alone decides,
        // both when it names an encoder and when it is empty.
        tags.Set("ENCODER", "The source's encoder");
        WriteTags(path, format, tags, {.Id3v2 = TId3v2Version::V23, .Encoder = "Quillaphonetix"});
        TTagModel read = ReadTags(path);
        EXPECT_EQ(read.Value("ENCODER"), "Quillaphonetix");
        // Never as a second comment (the MP3 fixture's ID3v1 tag has a comment of its own).
        for (const std::string& comment : read.Values("COMMENT"))
            EXPECT_EQ(comment.find("Quillaphonetix"), std::string::npos);
        // The file still holds the name from the first write, so this also checks that rewriting
        // removes it.
        WriteTags(path, format, tags, {.Id3v2 = TId3v2Version::V23, .Encoder = ""});
        read = ReadTags(path);
        EXPECT_FALSE(read.Has("ENCODER"));
        EXPECT_EQ(read.Value("TITLE"), "Title");
    }
}

TEST(TagWriter, UnwritableDamagedOrForeignFilesGiveAClearError) {
    TScratchDir dir;
    // A directory with an audio file's name, which exists but cannot be opened as a file.
    std::filesystem::create_directory(dir.Path("folder.flac"));
    // The cut FLAC announces a STREAMINFO of 0x22 = 34 bytes, of which two follow.
    const std::vector<std::pair<std::string, TTagFormat>> cases{
        {dir.Path("missing.mp3"), TTagFormat::Mp3},
        {dir.Path("folder.flac"), TTagFormat::Flac},
        {dir.Write("noise.flac", std::vector<uint8_t>(5000, 0x55)), TTagFormat::Flac},
        {dir.Write("cut.flac", {'f', 'L', 'a', 'C', 0x00, 0x00, 0x00, 0x22, 1, 2}), TTagFormat::Flac},
        {dir.Write("noise.ogg", std::vector<uint8_t>(5000, 0x55)), TTagFormat::OggVorbis},
        {dir.Write("noise.opus", std::vector<uint8_t>(5000, 0x55)), TTagFormat::Opus},
        {dir.Write("noise.wav", std::vector<uint8_t>(5000, 0x55)), TTagFormat::Wav},
        {dir.Write("noise.m4a", std::vector<uint8_t>(5000, 0x55)), TTagFormat::Mp4},
        {dir.Write("noise.mp3", std::vector<uint8_t>(5000, 0x55)), TTagFormat::Mp3},
        {dir.Write("a.wma", std::vector<uint8_t>(5000, 0x55)), TTagFormat::Asf},
    };
    for (const auto& [path, format] : cases) {
        SCOPED_TRACE(path);
        // The missing file and the directory count as empty, since there are no bytes to read from
        // them.
        const auto bytes = [&path = path] {
            return std::filesystem::is_regular_file(path) ? FileBytes(path) : std::vector<uint8_t>();
        };
        const std::vector<uint8_t> before = bytes();
        try {
            WriteTags(path, format, FullTag());
            // Reached only when WriteTags returns normally; an exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ETagError& error) {
            EXPECT_TRUE(error.Message().starts_with("Cannot write the tags of \"" + path + "\". "))
                << error.Message();
        }
        // A failed write must leave the file byte for byte as it was.
        EXPECT_EQ(bytes(), before);
    }
}

} // namespace

namespace {

// The body of the first chunk with the ID, and the RIFF size field.
std::pair<std::vector<uint8_t>, uint32_t> ChunkBody(const std::vector<uint8_t>& Bytes, const char* Id) {
    // The first chunk follows "RIFF", the size and "WAVE", 12 bytes in all.
    size_t at = 12;
    while (at + 8 <= Bytes.size()) {
        const uint32_t size = GetLE32(&Bytes[at + 4]);
        // A chunk whose stated size runs past the end of the file is not returned.
        if (HasBytes(&Bytes[at], Id, 4) && at + 8 + size <= Bytes.size())
            return {std::vector<uint8_t>(Bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                         Bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + size)),
                    GetLE32(&Bytes[4])};
        // Chunks start at even offsets: a body of 5 bytes takes 8 + 5 + 1 = 14. Without the
        // padding byte the walk would miss the chunks after it.
        at += 8 + size + size % 2;
    }
    return {{}, GetLE32(&Bytes[4])};
}

TEST(TagWriter, WavInfoReplacedAroundOddChunksInUtf8) {
    // An INAM text of 6 bytes, its closing null included. 0xE9 is "é" in Latin-1 and, followed by
    // "!", is not valid UTF-8, which lets a reader tell the two apart.
    std::vector<uint8_t> info{'I', 'N', 'F', 'O', 'I', 'N', 'A',  'M', 6,
                              0,   0,   0,   'C', 'a', 'f', 0xE9, '!', 0};
    info.insert(info.end(), {'I', 'P', 'R', 'T', 2, 0, 0, 0, '7', 0});
    // An odd count, so a padding byte stands between the data and the LIST chunk behind it.
    const std::vector<uint8_t> samples{1, 2, 3, 4, 5};
    TScratchDir dir;
    const std::string path = dir.Write("a.wav", TWavImage()
                                                    .Format(PcmFormat(1, 8000, 8))
                                                    .Chunk("fact", {5, 0, 0, 0})
                                                    .Data(samples)
                                                    .Chunk("LIST", info)
                                                    .Bytes());
    // Older programs' INFO texts are Latin-1; ffmpeg's IPRT is the track.
    TTagModel read = ReadTags(path);
    EXPECT_EQ(read.Value("TITLE"), "Café!");
    EXPECT_EQ(read.Value("TRACKNUMBER"), "7");

    TTagModel tags;
    tags.Set("TITLE", "日本語");
    tags.Set("TRACKNUMBER", "3");
    WriteTags(path, TTagFormat::Wav, tags);
    const std::vector<uint8_t> written = FileBytes(path);
    const auto [data, riffSize] = ChunkBody(written, "data");
    EXPECT_EQ(data, samples);
    // The RIFF size leaves out the 8 bytes of "RIFF" and of the field itself.
    EXPECT_EQ(riffSize, written.size() - 8);
    EXPECT_EQ(ChunkBody(written, "fact").first, (std::vector<uint8_t>{5, 0, 0, 0}));
    read = ReadTags(path);
    // Comparing the whole map also shows that nothing of the old INFO list is left.
    EXPECT_EQ(FieldMap(read), (TPeerTags{{"TITLE", {"日本語"}}, {"TRACKNUMBER", {"3"}}}));
    const std::vector<uint8_t> list = ChunkBody(written, "LIST").first;
    // Looks for the raw UTF-8 bytes, so a reader that converts cannot hide a wrong encoding; the -
    // 1 drops the literal's closing null.
    EXPECT_NE(std::search(list.begin(), list.end(), std::begin(u8"日本語"), std::end(u8"日本語") - 1),
              list.end());
}

} // namespace

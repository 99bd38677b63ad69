// The writer's tags read back by the program's reader and by a second reader (mutagen, or ffprobe for WAV)
// for every target format.
#include "tag_files.h"

#include "fileinfo/tag_reader.h"
#include "fileinfo/tag_writer.h"
#include "support/external_program.h"

#include <gtest/gtest.h>

namespace {

// Passed to the writer as an option and expected back as the ENCODER field, which FullTag itself
// does not set.
const std::string Encoder = "Quillaphonetix 1.01";

// A format to write, with the ID3v2 version for MP3. Name becomes part of the gtest name, so it
// has to be unique within its table and made of letters and digits.
struct TTarget {
    const char* Name;
    TTagFormat Format;
    TId3v2Version Id3v2;
};

// MP3 appears twice, once for each ID3v2 version; the other rows leave the version at its zero
// value.
const TTarget Targets[] = {
    {"Mp3Id3v23", TTagFormat::Mp3, TId3v2Version::V23},
    {"Mp3Id3v24", TTagFormat::Mp3, TId3v2Version::V24},
    {"OggVorbis", TTagFormat::OggVorbis, {}},
    {"Opus", TTagFormat::Opus, {}},
    {"Flac", TTagFormat::Flac, {}},
    {"Wav", TTagFormat::Wav, {}},
    {"M4a", TTagFormat::Mp4, {}},
};

// The keys a WAV file's LIST/INFO holds, with ffprobe's names for them.
const std::vector<std::pair<std::string, std::string>> WavKeys{
    {"TITLE", "title"},     {"ARTIST", "artist"},       {"ALBUM", "album"},
    {"DATE", "date"},       {"TRACKNUMBER", "track"},   {"GENRE", "genre"},
    {"COMMENT", "comment"}, {"COPYRIGHT", "copyright"}, {"ENCODER", "encoder"},
};

// What the format keeps of Tags, as the program reads it back.
TTagModel Held(const TTagModel& Tags, TTagFormat Format) {
    TTagModel held = Tags;
    held.Set("ENCODER", Encoder);
    // The peaks have no place beside the R128 gains, so they are not expected back from Opus.
    if (Format == TTagFormat::Opus) {
        held.Remove("REPLAYGAIN_TRACK_PEAK");
        held.Remove("REPLAYGAIN_ALBUM_PEAK");
    }
    // An MP4 cover comes back without its description, while its type, MIME type and data still
    // have to match.
    if (Format == TTagFormat::Mp4)
        for (TTagPicture& picture : held.Pictures)
            picture.Description.clear();
    // Starts from an empty model, so the pictures and the fields outside WavKeys fall away.
    // Several values become one: the artists turn into "Артист; Second Artist".
    if (Format == TTagFormat::Wav) {
        TTagModel info;
        for (const auto& [key, peerKey] : WavKeys) {
            std::string joined;
            for (const std::string& value : held.Values(key))
                joined += (joined.empty() ? "" : "; ") + value;
            info.Set(key, joined);
        }
        return info;
    }
    return held;
}

// How the second reader sees what the format keeps.
TPeerTags PeerView(const TTagModel& Held, const TTarget& Target) {
    TPeerTags view = FieldMap(Held);
    // The second reader shows number and total as one value in these formats, so 3 and 12 become
    // "3/12" and the separate totals are erased below. When the total is missing, as after a WAV
    // source, the value is just "3".
    if (Target.Format == TTagFormat::Mp3 || Target.Format == TTagFormat::Mp4) {
        view["TRACKNUMBER"] = {NumberWithTotal(Held.Value("TRACKNUMBER"), Held.Value("TRACKTOTAL"))};
        view["DISCNUMBER"] = {NumberWithTotal(Held.Value("DISCNUMBER"), Held.Value("DISCTOTAL"))};
        // Tags that came through WAV have no disc number, and the assignment above has then made
        // an entry with an empty value that the reader would not report.
        if (!Held.Has("DISCNUMBER"))
            view.erase("DISCNUMBER");
        view.erase("TRACKTOTAL");
        view.erase("DISCTOTAL");
    }
    // The peer's view also carries the ID3v2 version, so a tag written in the wrong version fails
    // the comparison.
    if (Target.Format == TTagFormat::Mp3)
        view["ID3V2"] = {Target.Id3v2 == TId3v2Version::V24 ? "4" : "3"};
    // The peer sees the raw R128 values. The numbers are fixed for FullTag's gains: (-6.50 - 5) *
    // 256 = -2944 and (-7.25 - 5) * 256 = -3136, so a change of gain there needs a change here.
    // Gains that are absent, as after a WAV source, add nothing.
    if (Target.Format == TTagFormat::Opus) {
        if (view.erase("REPLAYGAIN_TRACK_GAIN") != 0)
            view["R128_TRACK_GAIN"] = {"-2944"};
        if (view.erase("REPLAYGAIN_ALBUM_GAIN") != 0)
            view["R128_ALBUM_GAIN"] = {"-3136"};
    }
    // Returned early under ffprobe's names, without a PICTURE entry.
    if (Target.Format == TTagFormat::Wav) {
        TPeerTags probed;
        for (const auto& [key, peerKey] : WavKeys)
            if (view.count(key) != 0)
                probed[peerKey] = view[key];
        return probed;
    }
    for (const TTagPicture& picture : Held.Pictures)
        view["PICTURE"].push_back(PeerPictureLine(picture.Type, picture.MimeType, picture.Data));
    return view;
}

class TagRoundTrip : public ::testing::TestWithParam<TTarget> {};

TEST_P(TagRoundTrip, EveryFieldAndPictureSurvives) {
    const TTarget& target = GetParam();
    TScratchDir dir;
    const std::string path = UntaggedAudio(dir, "out", target.Format);
    if (path.empty() || CoverJpeg().empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const TTagModel tags = FullTag();
    WriteTags(path, target.Format, tags, {.Id3v2 = target.Id3v2, .Encoder = Encoder});

    // Both comparisons use this one expectation, the peer's through PeerView, so a mistake in Held
    // shows in both.
    const TTagModel expected = Held(tags, target.Format);
    const TTagModel read = ReadTags(path);
    EXPECT_EQ(FieldMap(read), FieldMap(expected));
    EXPECT_EQ(read.Pictures, expected.Pictures);

    const std::optional<TPeerTags> peer =
        target.Format == TTagFormat::Wav ? FfprobeTags(path) : MutagenTags(path);
    // The skip comes after the program's own reader has been checked, so failures there are still
    // reported.
    if (!peer)
        GTEST_SKIP() << "the second reader is not installed";
    TPeerTags seen = *peer;
    // mutagen shows the ID3v1 tag's comment beside the ID3v2 tag.
    seen.erase("COMMENT:ID3v1 Comment");
    EXPECT_EQ(seen, PeerView(expected, target));
}

INSTANTIATE_TEST_SUITE_P(Targets, TagRoundTrip, ::testing::ValuesIn(Targets),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

namespace {

// MP3 is a source in one ID3v2 version. With the seven targets these six sources make 42
// conversions, those from a format to itself included.
const TTarget Sources[] = {
    {"FromMp3", TTagFormat::Mp3, TId3v2Version::V24},
    {"FromOggVorbis", TTagFormat::OggVorbis, {}},
    {"FromOpus", TTagFormat::Opus, {}},
    {"FromFlac", TTagFormat::Flac, {}},
    {"FromWav", TTagFormat::Wav, {}},
    {"FromM4a", TTagFormat::Mp4, {}},
};

class TagConversion : public ::testing::TestWithParam<std::tuple<TTarget, TTarget>> {};

// A tagged source of each format, read and written into each target: what both can hold arrives.
TEST_P(TagConversion, WhatBothFormatsHoldArrives) {
    const auto& [source, target] = GetParam();
    TScratchDir dir;
    // The two base names differ so that a conversion within one format does not write both files
    // to the same path.
    const std::string sourcePath = UntaggedAudio(dir, "source", source.Format);
    const std::string targetPath = UntaggedAudio(dir, "target", target.Format);
    if (sourcePath.empty() || targetPath.empty() || CoverJpeg().empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    WriteTags(sourcePath, source.Format, FullTag(), {.Id3v2 = source.Id3v2, .Encoder = Encoder});
    const TTagModel sourceTags = ReadTags(sourcePath);
    // Writes what the reader returned, not FullTag, so a loss in either the first write or the
    // read between shows up in the target.
    WriteTags(targetPath, target.Format, sourceTags, {.Id3v2 = target.Id3v2, .Encoder = Encoder});

    // The limits apply in the order of the conversion. From WAV to FLAC, the inner call joins the
    // artists and drops the picture, and the outer one cannot bring them back.
    const TTagModel expected = Held(Held(FullTag(), source.Format), target.Format);
    const TTagModel read = ReadTags(targetPath);
    EXPECT_EQ(FieldMap(read), FieldMap(expected));
    EXPECT_EQ(read.Pictures, expected.Pictures);
    // WAV targets get no second reader here. If mutagen is missing, the test passes on the
    // program's own reader instead of being skipped.
    if (target.Format != TTagFormat::Wav)
        if (const std::optional<TPeerTags> peer = MutagenTags(targetPath)) {
            TPeerTags seen = *peer;
            seen.erase("COMMENT:ID3v1 Comment");
            EXPECT_EQ(seen, PeerView(expected, target));
        }
}

INSTANTIATE_TEST_SUITE_P(SourcesAndTargets, TagConversion,
                         ::testing::Combine(::testing::ValuesIn(Sources), ::testing::ValuesIn(Targets)),
                         [](const auto& Info) {
                             // Gives names such as FromMp3ToMp3Id3v23.
                             return std::string(std::get<0>(Info.param).Name) + "To" +
                                    std::get<1>(Info.param).Name;
                         });

} // namespace

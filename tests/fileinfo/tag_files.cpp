/*
 * Makes the audio files and the reference tag that the tag tests start from. UntaggedAudio goes
 * through LAME for MP3 and through ffmpeg for the formats in the table, writes into the caller's
 * scratch directory and returns the path. An empty path, or an empty cover, is the signal on which
 * the tests skip. FullTag takes its picture from CoverJpeg, so the tests check the cover before
 * they rely on the tag, and FieldMap turns a model into a form that can be compared with other
 * readers.
 */
#include "tag_files.h"

#include "lame_mp3.h"
#include "support/id3_images.h"
#include "support/test_signals.h"

#include <array>

namespace {

struct TFfmpegTarget {
    TTagFormat Format;
    const char* Extension;
    const char* Codec;
};

// MP3 has no row because UntaggedAudio handles it before the search. A format found in neither
// place gives an empty path.
constexpr std::array<TFfmpegTarget, 5> FfmpegTargets{{
    {TTagFormat::OggVorbis, ".ogg", "libvorbis"},
    {TTagFormat::Opus, ".opus", "libopus"},
    {TTagFormat::Flac, ".flac", "flac"},
    {TTagFormat::Wav, ".wav", "pcm_s16le"},
    {TTagFormat::Mp4, ".m4a", "aac"},
}};

} // namespace

std::vector<uint8_t> EncoderId3v1Tag() {
    return ID3v1TagImage({.SongName = "Title cut at thirty characters",
                          .Artist = "Artist",
                          .Album = "Album",
                          .Year = "2021",
                          .Comment = "Comment",
                          .Track = 3,
                          .Genre = 17});
}

std::string UntaggedAudio(const TScratchDir& Dir, const std::string& Name, TTagFormat Format) {
    if (Format == TTagFormat::Mp3) {
        std::vector<uint8_t> file = LameMp3(SineFrames(11025, 2, 44100, 440), {});
        const std::vector<uint8_t> tag = EncoderId3v1Tag();
        // An ID3v1 tag is the last 128 bytes of a file, so it has to follow all the audio.
        file.insert(file.end(), tag.begin(), tag.end());
        return Dir.Write(Name + ".mp3", file);
    }
    for (const TFfmpegTarget& target : FfmpegTargets) {
        if (target.Format != Format)
            continue;
        std::string path = Dir.Path(Name + target.Extension);
        // Dropping the metadata and asking for bit-exact output keeps ffmpeg's own version strings
        // out of a file that should start untagged.
        if (!RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-map_metadata", "-1",
                        "-fflags", "+bitexact", "-flags:a", "+bitexact", "-c:a", target.Codec, path}))
            return {};
        return path;
    }
    return {};
}

const std::vector<uint8_t>& CoverJpeg() {
    // Runs once per process. A failed ffmpeg run is remembered too, so later calls return the same
    // empty vector without trying again.
    static const std::vector<uint8_t> jpeg = [] {
        TScratchDir dir;
        const std::string path = dir.Path("cover.jpg");
        if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=300x300", "-frames:v", "1", path}))
            return std::vector<uint8_t>();
        return FileBytes(path);
    }();
    return jpeg;
}

TTagModel FullTag() {
    TTagModel tags;
    tags.Set("TITLE", "日本語のタイトル ★ Ünïcode");
    tags.Set("ARTIST", std::vector<std::string>{"Артист", "Second Artist"});
    tags.Set("ALBUM", "An album name longer than thirty characters ✓");
    tags.Set("ALBUMARTIST", "Various Artists");
    tags.Set("DATE", "2021");
    tags.Set("TRACKNUMBER", "3");
    tags.Set("TRACKTOTAL", "12");
    tags.Set("DISCNUMBER", "1");
    tags.Set("DISCTOTAL", "2");
    tags.Set("GENRE", "Chiptune ♪");
    tags.Set("COMMENT", "Ripped from vinyl");
    tags.Set("COMPOSER", "Ω Composer");
    tags.Set("REPLAYGAIN_TRACK_GAIN", "-6.50 dB");
    tags.Set("REPLAYGAIN_TRACK_PEAK", "0.988525");
    tags.Set("REPLAYGAIN_ALBUM_GAIN", "-7.25 dB");
    tags.Set("REPLAYGAIN_ALBUM_PEAK", "1.000000");
    tags.Set("MUSICBRAINZ_TRACKID", "4e0d8649-1f89-44f3-91af-4c0dbee81f28");
    tags.Set("MUSICBRAINZ_ALBUMID", "2c8a7a1e-6b4f-4d2f-9f0e-1c3a5b7d9e11");
    tags.Set("ISRC", "USRC17607839");
    tags.Set("MOOD", "Calm");
    tags.Pictures.push_back({TTagPicture::FrontCover, "image/jpeg", "Cover ★", CoverJpeg()});
    return tags;
}

TPeerTags FieldMap(const TTagModel& Tags) {
    TPeerTags map;
    for (const TTagField& field : Tags.Fields())
        map[field.Key] = field.Values;
    return map;
}

#include "app/source_kinds.h"

#include "app/conversion_engine.h"
#include "codecs/flac_in.h"
#include "codecs/opus_in.h"
#include "codecs/vorbis_in.h"
#include "fileinfo/channel_layout_name.h"
#include "fileinfo/flac_file.h"
#include "fileinfo/id3v1_tag.h"
#include "fileinfo/mp3_stream_info.h"
#include "fileinfo/ogg_opus.h"
#include "fileinfo/ogg_vorbis.h"
#include "fileinfo/vorbis_comment_tag.h"
#include "fileinfo/wav_file.h"
#include "fileinfo/wav_info_tag.h"
#include "platform/latin1_text.h"
#include "wav/wave_in.h"

#include <array>
#include <map>

namespace {

// The spaces are the column's own: "... 44100Hz Mono " and "... 44100Hz  Stereo".
std::string ChannelModeText(bool Mono) {
    return Mono ? "Mono " : " Stereo";
}

TSourceHeader WavHeader(const std::string& Path) {
    TWAVfile info;
    info.ReadFileInfo(Path);
    if (!info.IsValid())
        return {std::nullopt, {}, info.RefusalReason()};
    return {info.PlayTime(),
            "Wav " + info.FormatName() + " " + std::to_string(info.SampleRate()) + "Hz " +
                info.ChannelLayoutName(),
            {}};
}

// INAM, IART, IPRD, ICRD, ICMT, IGNR and ITRK onto the seven fields. INFO texts carry no character set:
// UTF-8 where they read as such, else the older programs' Latin-1.
std::optional<TTagValues> WavTag(const std::string& Path) {
    const std::map<std::string, std::string> texts = ReadWavInfoTexts(Path);
    const auto text = [&](const char* Id) {
        const auto found = texts.find(Id);
        if (found == texts.end())
            return std::string();
        return IsUtf8(found->second) ? found->second : Latin1ToUtf8(found->second);
    };
    TTagValues tag{text("INAM"), text("IART"), text("IPRD"), text("ICRD"),
                   text("ITRK"), text("ICMT"), text("IGNR")};
    if (tag == TTagValues{})
        return std::nullopt;
    return tag;
}

TSourceHeader OggHeader(const std::string& Path) {
    TOggVorbis info;
    info.ReadFileInfo(Path);
    if (!info.IsValid())
        return {std::nullopt, {}, info.RefusalReason()};
    // More than two channels read as for a WAV file.
    const std::string channels =
        info.ChannelCount() > 2 ? info.ChannelLayoutName() : ChannelModeText(info.ChannelCount() == 1);
    return {info.PlayTime(),
            "Ogg " + std::to_string(info.NominalKbps()) + "kb " + std::to_string(info.SampleRate()) + "Hz " +
                channels,
            {}};
}

TSourceHeader Mp3Header(const std::string& Path) {
    TMP3StreamInfo info;
    const bool read = info.ReadFileInfo(Path);
    TSourceHeader header{std::nullopt, {}, info.RefusalReason()};
    if (info.IsValid())
        header.PlayTime = info.PlayTime();
    if (read)
        header.Description = "Mp3 " + std::to_string(info.BitRate()) + "kb " +
                             std::to_string(info.SampleRate()) + "Hz " + ChannelModeText(info.IsMono());
    return header;
}

// TITLE, ARTIST, ALBUM, DATE, TRACKNUMBER, COMMENT and GENRE onto the seven fields; a comment block
// without any of them is no tag.
std::optional<TTagValues> VorbisCommentsTag(const std::string& Path) {
    TVorbisCommentTag comments;
    if (!comments.ReadFileInfo(Path))
        return std::nullopt;
    TTagValues tag{comments.Title(),       comments.Artist(),  comments.Album(), comments.Date(),
                   comments.TrackNumber(), comments.Comment(), comments.Genre()};
    if (tag == TTagValues{})
        return std::nullopt;
    return tag;
}

std::optional<TTagValues> Mp3Tag(const std::string& Path) {
    TID3v1Tag tag;
    if (!tag.ReadFileInfo(Path))
        return std::nullopt;
    return TTagValues{tag.SongName(), tag.Artist(), tag.Album(), tag.Year(), std::to_string(tag.AlbumTrack()),
                      tag.Comment(),  tag.Genre()};
}

TSourceHeader FlacHeader(const std::string& Path) {
    TFLACfile info;
    if (!info.ReadFileInfo(Path) || !info.IsValid())
        return {};
    return {info.PlayTime(),
            "Flac " + std::to_string(info.SampleRate()) + "Hz " + ChannelLayoutName(info.ChannelCount()) +
                " " + std::to_string(info.BitsPerSample()) + "bit",
            {}};
}

// The rate is the one the audio had before encoding, as the header keeps it; Opus itself decodes at 48 kHz.
TSourceHeader OpusHeader(const std::string& Path) {
    TOggOpus info;
    if (!info.ReadFileInfo(Path) || !info.IsValid())
        return {};
    return {info.PlayTime(),
            "Opus " + std::to_string(info.AverageKbps()) + "kb " + std::to_string(info.OriginalSampleRate()) +
                "Hz " + ChannelLayoutName(info.ChannelCount()),
            {}};
}

TAudioFileIn* WaveReader(TConversionEngine& Engine) {
    return Engine.WaveIn1;
}

TAudioFileIn* VorbisReader(TConversionEngine& Engine) {
    return Engine.VorbisIn1;
}

TAudioFileIn* FlacReader(TConversionEngine& Engine) {
    return Engine.FLACIn1;
}

TAudioFileIn* OpusReader(TConversionEngine& Engine) {
    return Engine.OpusIn1;
}

// FLAC and Opus files keep their tags in Vorbis comments, as Ogg Vorbis files do.
const std::array<TSourceKind, 5> Kinds{{
    {".wav", WaveReader, WavHeader, WavTag},
    {".ogg", VorbisReader, OggHeader, VorbisCommentsTag},
    {".mp3", nullptr, Mp3Header, Mp3Tag},
    {".flac", FlacReader, FlacHeader, VorbisCommentsTag},
    {".opus", OpusReader, OpusHeader, VorbisCommentsTag},
}};

} // namespace

std::string RefusalOf(const TSourceHeader& Header) {
    if (Header.PlayTime.has_value())
        return "shorter than half a second";
    return Header.Refusal.empty() ? "no audio data, or its header cannot be used" : Header.Refusal;
}

const TSourceKind* SourceKindOf(const std::string& Path) {
    const size_t name = Path.find_last_of('/');
    const size_t dot = Path.find_last_of('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return nullptr;
    const std::string extension = Path.substr(dot);
    for (const TSourceKind& kind : Kinds)
        if (extension == kind.Extension)
            return &kind;
    return nullptr;
}

/*
 * Matches a file to its kind by extension and describes it from its header for the file list.
 * SourceKindOf looks the lower-cased extension up in the constant table Kinds, whose entries pair
 * an extension with a function that picks the engine's reader and one that reads the header. The
 * header functions fill a TSourceHeader through a reader object of their own, without needing an
 * engine, and RefusalOf puts into words why a header was turned down. Extensions can share the
 * same two functions, as those read through FFmpeg do.
 */
#include "app/source_kinds.h"

#include "app/conversion_engine.h"
#include "app/tag_values_view.h"
#include "codecs/ffmpeg_file_info.h"
#include "codecs/ffmpeg_in.h"
#include "codecs/flac_in.h"
#include "codecs/opus_in.h"
#include "codecs/vorbis_in.h"
#include "fileinfo/channel_layout_name.h"
#include "fileinfo/flac_file.h"
#include "fileinfo/mp3_stream_info.h"
#include "fileinfo/ogg_opus.h"
#include "fileinfo/ogg_vorbis.h"
#include "fileinfo/wav_file.h"
#include "wav/wave_in.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace {

// The spaces are the column's own: "... 44100Hz Mono " and "... 44100Hz  Stereo".
std::string ChannelModeText(bool Mono) {
    return Mono ? "Mono " : " Stereo";
}

// The result of ReadFileInfo is not looked at; IsValid alone decides. A refused file keeps an
// empty PlayTime and Description and carries the reader's own reason.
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

TSourceHeader OggHeader(const std::string& Path) {
    TOggVorbis info;
    info.ReadFileInfo(Path);
    if (!info.IsValid())
        return {std::nullopt, {}, info.RefusalReason()};
    // More than two channels read as for a WAV file.
    const std::string channels =
        info.ChannelCount() > 2 ? info.ChannelLayoutName() : ChannelModeText(info.ChannelCount() == 1);
    // A stereo file of nominal 128 kb/s reads "Ogg 128kb 44100Hz  Stereo", the second space coming
    // from ChannelModeText.
    return {info.PlayTime(),
            "Ogg " + std::to_string(info.NominalKbps()) + "kb " + std::to_string(info.SampleRate()) + "Hz " +
                channels,
            {}};
}

// Reading and validity are judged apart here: a file that was read but is not valid still gets its
// Description, while its PlayTime stays empty.
TSourceHeader Mp3Header(const std::string& Path) {
    TMP3StreamInfo info;
    const bool read = info.ReadFileInfo(Path);
    // The reason is stored even before validity is known. That does no harm to a valid file, as
    // RefusalOf looks at PlayTime first.
    TSourceHeader header{std::nullopt, {}, info.RefusalReason()};
    if (info.IsValid())
        header.PlayTime = info.PlayTime();
    if (read)
        header.Description = "Mp3 " + std::to_string(info.BitRate()) + "kb " +
                             std::to_string(info.SampleRate()) + "Hz " + ChannelModeText(info.IsMono());
    return header;
}

TSourceHeader FlacHeader(const std::string& Path) {
    TFLACfile info;
    // The empty header carries no reason, so RefusalOf falls back to its general text for such a
    // file.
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

TSourceHeader FFmpegHeader(const std::string& Path) {
    TFFmpegFileInfo info;
    if (!info.ReadFileInfo(Path) || !info.IsValid())
        return {std::nullopt, {}, info.RefusalReason()};
    // The reader words the whole description itself, since one function serves many formats.
    return {info.PlayTime(), info.Description(), {}};
}

// The pointer is fetched from the engine at each call and not kept in the table, so one constant
// table serves any number of engines.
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

TAudioFileIn* FFmpegReader(TConversionEngine& Engine) {
    return Engine.FFmpegIn1;
}

// FLAC and Opus files keep their tags in Vorbis comments, as Ogg Vorbis files do.
// Every other kind is read by FFmpeg's libraries.
const std::array<TSourceKind, 24> Kinds{{
    {".wav", WaveReader, WavHeader},       {".ogg", VorbisReader, OggHeader},
    {".mp3", nullptr, Mp3Header},          {".flac", FlacReader, FlacHeader},
    {".opus", OpusReader, OpusHeader},     {".m4a", FFmpegReader, FFmpegHeader},
    {".mp4", FFmpegReader, FFmpegHeader},  {".aac", FFmpegReader, FFmpegHeader},
    {".alac", FFmpegReader, FFmpegHeader}, {".aif", FFmpegReader, FFmpegHeader},
    {".aiff", FFmpegReader, FFmpegHeader}, {".aifc", FFmpegReader, FFmpegHeader},
    {".wv", FFmpegReader, FFmpegHeader},   {".ape", FFmpegReader, FFmpegHeader},
    {".wma", FFmpegReader, FFmpegHeader},  {".mp2", FFmpegReader, FFmpegHeader},
    {".mpc", FFmpegReader, FFmpegHeader},  {".tta", FFmpegReader, FFmpegHeader},
    {".caf", FFmpegReader, FFmpegHeader},  {".w64", FFmpegReader, FFmpegHeader},
    {".mka", FFmpegReader, FFmpegHeader},  {".webm", FFmpegReader, FFmpegHeader},
    {".ac3", FFmpegReader, FFmpegHeader},  {".dts", FFmpegReader, FFmpegHeader},
}};

} // namespace

// Meant for a header already turned down: the length itself is not checked, so 0.3 and 300 seconds
// give the same answer. A known PlayTime means the header was usable, which leaves shortness as
// the reason.
std::string RefusalOf(const TSourceHeader& Header) {
    if (Header.PlayTime.has_value())
        return "shorter than half a second";
    return Header.Refusal.empty() ? "no audio data, or its header cannot be used" : Header.Refusal;
}

const TSourceKind* SourceKindOf(const std::string& Path) {
    const size_t name = Path.find_last_of('/');
    const size_t dot = Path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "/a.b/song" the dot is at 2 and the
    // slash at 4, so the file has no extension.
    if (dot == std::string::npos || (name != std::string::npos && dot < name))
        return nullptr;
    // Cameras and other systems' programs name files "LOUD.WAV" or "Song.Mp3".
    std::string extension = Path.substr(dot);
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // of UTF-8 names can be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    for (const TSourceKind& kind : Kinds)
        if (extension == kind.Extension)
            return &kind;
    return nullptr;
}

// The pointers lead into the constant table itself, so they stay valid while the program runs and
// equal those SourceKindOf returns for the same kinds.
std::vector<const TSourceKind*> SourceKinds() {
    std::vector<const TSourceKind*> kinds;
    kinds.reserve(Kinds.size());
    for (const TSourceKind& kind : Kinds)
        kinds.push_back(&kind);
    return kinds;
}

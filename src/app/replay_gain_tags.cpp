#include "app/replay_gain_tags.h"

#include "fileinfo/tag_format.h"
#include "fileinfo/tag_reader.h"
#include "fileinfo/tag_writer.h"

void WriteReplayGain(const std::string& FileName, TGainScope Scope, const TReplayGain& Gain) {
    if (!Gain.GainDb)
        return;
    const TTagFormat format = TagFormatOf(FileName);
    if (format == TTagFormat::Wav || !CanWriteTags(format))
        return;
    TTagModel tags = ReadTags(FileName);
    const std::string prefix = Scope == TGainScope::Track ? "REPLAYGAIN_TRACK_" : "REPLAYGAIN_ALBUM_";
    tags.Set(prefix + "GAIN", GainText(*Gain.GainDb));
    tags.Set(prefix + "PEAK", PeakText(Gain.Peak));
    // The writer names the given encoder only: the one the file names stays.
    WriteTags(FileName, format, tags, {TId3v2Version::V23, tags.Value("ENCODER")});
}

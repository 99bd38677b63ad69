#include "app/replay_gain_tags.h"

#include "fileinfo/tag_format.h"
#include "fileinfo/tag_reader.h"

void WriteReplayGain(const std::string& FileName, TGainScope Scope, const TReplayGain& Gain,
                     const TTagWriteOptions& Options) {
    if (!Gain.GainDb)
        return;
    const TTagFormat format = TagFormatOf(FileName);
    if (format == TTagFormat::Wav || !CanWriteTags(format))
        return;
    TTagModel tags = ReadTags(FileName);
    const std::string prefix = Scope == TGainScope::Track ? "REPLAYGAIN_TRACK_" : "REPLAYGAIN_ALBUM_";
    tags.Set(prefix + "GAIN", GainText(*Gain.GainDb));
    tags.Set(prefix + "PEAK", PeakText(Gain.Peak));
    WriteTags(FileName, format, tags, Options);
}

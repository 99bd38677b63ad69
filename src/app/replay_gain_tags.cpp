/*
 * Edits ReplayGain fields in a tag held in memory; only WriteReplayGain touches a file, calling
 * SetReplayGain between reading and writing its tag.
 */
#include "app/replay_gain_tags.h"

#include "fileinfo/tag_format.h"
#include "fileinfo/tag_reader.h"

void SetReplayGain(TTagModel& Tags, TGainScope Scope, const TReplayGain& Gain) {
    if (!Gain.GainDb)
        return;
    // The keys formed here must match those RemoveReplayGain lists, or old figures would survive a
    // removal.
    const std::string prefix = Scope == TGainScope::Track ? "REPLAYGAIN_TRACK_" : "REPLAYGAIN_ALBUM_";
    Tags.Set(prefix + "GAIN", GainText(*Gain.GainDb));
    Tags.Set(prefix + "PEAK", PeakText(Gain.Peak));
}

void RemoveReplayGain(TTagModel& Tags) {
    for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                            "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_REFERENCE_LOUDNESS"})
        Tags.Remove(key);
}

void WriteReplayGain(const std::string& FileName, TGainScope Scope, const TReplayGain& Gain,
                     const TTagWriteOptions& Options) {
    // SetReplayGain ignores a missing gain too, but without this return the file's tag would still
    // be rewritten.
    if (!Gain.GainDb)
        return;
    const TTagFormat format = TagFormatOf(FileName);
    if (format == TTagFormat::Wav || !CanWriteTags(format))
        return;
    TTagModel tags = ReadTags(FileName);
    SetReplayGain(tags, Scope, Gain);
    WriteTags(FileName, format, tags, Options);
}

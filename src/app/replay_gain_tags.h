// ReplayGain figures written into a finished file: its tag read back, the track's or the album's gain and
// peak added, and the tag written again in the file's own format (the writer turns them into R128 gains
// for Opus).
#pragma once

#include "converters/replay_gain.h"
#include "fileinfo/tag_writer.h"

#include <string>

enum class TGainScope { Track, Album };

// The scope's gain and peak set in Tags; a gain of silence (none) leaves them as they are.
void SetReplayGain(TTagModel& Tags, TGainScope Scope, const TReplayGain& Gain);
// Every ReplayGain field gone: a file whose volume was changed on the way is no longer what the source's
// figures describe.
void RemoveReplayGain(TTagModel& Tags);

// Raises ETagError or EFOpenError when the tag cannot be read or written. A gain of silence (none) and a
// format whose tag holds no ReplayGain (WAV) leave the file as it is.
// Options are those the row's tag was written with (its ID3v2 version, its encoder).
void WriteReplayGain(const std::string& FileName, TGainScope Scope, const TReplayGain& Gain,
                     const TTagWriteOptions& Options);

// ReplayGain figures written into a finished file: its tag read back, the track's or the album's gain and
// peak added, and the tag written again in the file's own format (the writer turns them into R128 gains
// for Opus).
#pragma once

#include "converters/replay_gain.h"
#include "fileinfo/tag_writer.h"

#include <string>

enum class TGainScope { Track, Album };

// Raises ETagError or EFOpenError when the tag cannot be read or written. A gain of silence (none) and a
// format whose tag holds no ReplayGain (WAV) leave the file as it is.
// Options are those the row's tag was written with (its ID3v2 version, its encoder).
void WriteReplayGain(const std::string& FileName, TGainScope Scope, const TReplayGain& Gain,
                     const TTagWriteOptions& Options);

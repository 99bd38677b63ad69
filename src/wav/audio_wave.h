// WAV files in one include: the reader, the writer, the ADPCM codecs and the RIFF chunk walk.
#pragma once

#include "wav/ima_adpcm.h"
#include "wav/ms_adpcm.h"
#include "wav/riff_chunks.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

/*
 * Maps a WAV format tag to the kind of data the reader decodes; a tag without a case of its own
 * gives wtUnsupported.
 */
#include "wav/riff_chunks.h"

TWavType WavTypeOfTag(uint16_t FormatTag) {
    switch (FormatTag) {
    case WAVE_FORMAT_PCM:
        return wtPCM;
    case WAVE_FORMAT_ADPCM:
        return wtMSADPCM;
    case WAVE_FORMAT_DVI_ADPCM:
        return wtDVIADPCM;
    case WAVE_FORMAT_MPEGLAYER3:
        return wtACM;
    case WAVE_FORMAT_IEEE_FLOAT:
        return wtFloat;
    case WAVE_FORMAT_ALAW:
        return wtALaw;
    case WAVE_FORMAT_MULAW:
        return wtMuLaw;
    default:
        return wtUnsupported;
    }
}

// MPEG layer 3 data in a WAV file is decoded as a whole when the source opens, into a PCM image that takes
// the source's place until the last close. This is the one place that set-up and its undoing live.
#include "wav/wave_in.h"

void TWaveIn::SetUpAcmSource() {
    // No decoding service is available: such a file opens, but delivers no data.
    FSize = 0;
    TotalSamples = 0;
}

void TWaveIn::UndoAcmSource() {}

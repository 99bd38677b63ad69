#include "app/source_sample_size.h"

#include "codecs/flac_in.h"
#include "converters/sample_converter.h"
#include "wav/wave_in.h"

void KeepStoredSampleSize(TAudioInput& Source, bool Keep) {
    if (auto* wav = dynamic_cast<TWaveIn*>(&Source); wav != nullptr)
        wav->SetKeepSampleSize(Keep);
    else if (auto* flac = dynamic_cast<TFLACIn*>(&Source); flac != nullptr)
        flac->SetKeepSampleSize(Keep);
}

bool DeliversFloat(TAudioInput& Input) {
    if (auto* wav = dynamic_cast<TWaveIn*>(&Input); wav != nullptr)
        return wav->FloatSamples();
    if (const auto* converter = dynamic_cast<const TSampleConverter*>(&Input); converter != nullptr)
        return converter->FloatSamples();
    return false;
}

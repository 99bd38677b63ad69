#include "app/source_sample_size.h"

#include "codecs/flac_in.h"
#include "converters/pass_through_converter.h"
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
    // A stage that hands its input on as it is (the loudness meter) says what it was told.
    if (const auto* passing = dynamic_cast<const TPassThroughConverter*>(&Input); passing != nullptr)
        return passing->FloatSamples();
    return false;
}

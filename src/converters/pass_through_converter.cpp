/*
 * Admits a run only for sample sizes and channel counts it can split into whole frames, and hands
 * their layout to the derived stage.
 */
#include "converters/pass_through_converter.h"

#include <string>

void TPassThroughConverter::SetFloatSamples(bool Value) {
    if (!Busy())
        FFloatSamples = Value;
}

TInPlaceConverter::TUnitBytes TPassThroughConverter::PrepareUnits() {
    TAudioInput& input = RequireInput();
    const int32_t bits = input.BitsPerSample();
    const int32_t channels = input.Channels();
    const TSampleLayout layout{bits / 8, bits == 32 && FFloatSamples};
    const bool known = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // The test of known must come first: below 8 bits layout.Bytes is 0, and the short circuit
    // keeps the division from running.
    if (!known || channels < 1 || channels > WorkBytes / layout.Bytes)
        throw EAudioException("Cannot pass on audio of " + std::to_string(bits) + " bits and " +
                              std::to_string(channels) + " channels.");
    PrepareStage(layout, channels, input.SampleRate());
    const int32_t frameBytes = layout.Bytes * channels;
    return {frameBytes, frameBytes};
}

/*
 * Scales samples in the work buffer by one linear factor, worked out from the wanted gain and the
 * source peak when the run is prepared. The setters do nothing during a run, and the conversion
 * reads only the values fixed at its start.
 */
#include "converters/gain_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

void TGainConverter::SetGainDb(double Value) {
    if (!Busy() && std::isfinite(Value))
        FGainDb = Value;
}

void TGainConverter::SetSourcePeak(double Value) {
    if (!Busy() && std::isfinite(Value) && Value >= 0)
        FSourcePeak = Value;
}

double TGainConverter::AppliedGainDb() const {
    const double peak = FSourcePeak;
    if (peak <= 0)
        return FGainDb;
    // A peak of 0.5 is -6.02 dB and leaves room for 5.02 dB: a wish for 8 becomes 5.02, a wish for
    // 3 stays. A peak of 1.0 gives -1, so even a gain of 0 turns into a cut.
    return std::min<double>(FGainDb, PeakCeilingDb - 20 * std::log10(peak));
}

void TGainConverter::PrepareStage(TSampleLayout Layout, int32_t, int32_t) {
    if (Layout.Bytes != 2 && !Layout.Float)
        throw EAudioException("Cannot change the volume of " + std::to_string(Layout.Bytes * 8) +
                              "-bit audio.");
    FFloat = Layout.Float;
    FFactor = static_cast<float>(std::pow(10.0, AppliedGainDb() / 20));
    FReduction.Restart();
}

int32_t TGainConverter::Convert(int32_t Bytes) {
    // Unity gain leaves the samples as they are, without dither.
    if (FFactor == 1.0f)
        return Bytes;
    uint8_t* at = FWork.data();
    if (FFloat) {
        for (int32_t i = 0; i + 4 <= Bytes; i += 4, at += 4) {
            float value;
            // Copied through memcpy because the byte buffer may not be read as floats directly.
            std::memcpy(&value, at, sizeof value);
            value *= FFactor;
            std::memcpy(at, &value, sizeof value);
        }
        return Bytes;
    }
    // Requantised with the readers' triangular dither, so quiet passages keep their detail.
    for (int32_t i = 0; i + 2 <= Bytes; i += 2, at += 2) {
        const int16_t sample = static_cast<int16_t>(at[0] | at[1] << 8);
        const int16_t scaled = FReduction.FromFloat(static_cast<double>(sample) * FFactor / 32768);
        at[0] = static_cast<uint8_t>(scaled & 0xFF);
        at[1] = static_cast<uint8_t>(static_cast<uint16_t>(scaled) >> 8);
    }
    return Bytes;
}

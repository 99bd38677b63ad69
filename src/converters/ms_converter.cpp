#include "converters/ms_converter.h"

namespace {

int32_t SampleAt(const uint8_t* Bytes, int32_t Index) {
    return static_cast<int16_t>(Bytes[2 * Index] | (Bytes[2 * Index + 1] << 8));
}

void StoreSample(uint8_t* Bytes, int32_t Index, int32_t Value) {
    Bytes[2 * Index] = static_cast<uint8_t>(Value);
    Bytes[2 * Index + 1] = static_cast<uint8_t>(Value >> 8);
}

} // namespace

// Shrinking runs upward and growing runs downward, so no byte is overwritten before it is read. A trailing
// partial frame yields nothing.
int32_t TMSConverter::Convert(int32_t Bytes) {
    uint8_t* work = FWork.data();
    if (FHalves) {
        const int32_t frames = Bytes / 4;
        for (int32_t i = 0; i < frames; ++i)
            StoreSample(work, i, (SampleAt(work, 2 * i) + SampleAt(work, 2 * i + 1)) / 2);
        return frames * 2;
    }
    const int32_t samples = Bytes / 2;
    const TMSConverterMode mode = Mode();
    const int32_t left = mode == msmMonoToLeft ? 0 : 1;
    const int32_t right = mode == msmMonoToRight ? 0 : 1;
    for (int32_t i = samples - 1; i >= 0; --i) {
        const int32_t sample = SampleAt(work, i);
        StoreSample(work, 2 * i, sample * left);
        StoreSample(work, 2 * i + 1, sample * right);
    }
    return samples * 4;
}

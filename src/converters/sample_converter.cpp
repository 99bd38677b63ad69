#include "converters/sample_converter.h"

TInPlaceConverter::TUnitBytes TSampleConverter::PrepareUnits() {
    FNarrows = RequireInput().BitsPerSample() == 16;
    return FNarrows ? TUnitBytes{2, 1} : TUnitBytes{1, 2};
}

// 16 to 8 bits keeps the high byte of the sample offset by 32768; 8 to 16 bits is its inverse with a zero
// low byte. Both flip the top bit only. Shrinking runs upward, growing downward, in place. Each sample is
// converted on its own, so the channel count plays no part.
int32_t TSampleConverter::Convert(int32_t Bytes) {
    uint8_t* work = FWork.data();
    if (FNarrows) {
        const int32_t samples = Bytes / 2;
        for (ptrdiff_t i = 0; i < samples; ++i)
            work[i] = work[2 * i + 1] ^ 0x80;
        return samples;
    }
    for (ptrdiff_t i = Bytes - 1; i >= 0; --i) {
        const uint8_t high = work[i] ^ 0x80;
        work[2 * i] = 0;
        work[2 * i + 1] = high;
    }
    return Bytes * 2;
}

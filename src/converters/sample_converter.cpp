#include "converters/sample_converter.h"

#include <cstring>

void TSampleConverter::SetWideSize(int32_t Bits, bool Float) {
    if (Busy() || (Bits != 0 && Bits != 24 && Bits != 32) || (Float && Bits != 32))
        return;
    FWideBits = Bits;
    FWideFloat = Float;
}

TInPlaceConverter::TUnitBytes TSampleConverter::PrepareUnits() {
    if (FWideBits != 0)
        return {2, FWideBits / 8};
    FNarrows = RequireInput().BitsPerSample() == 16;
    return FNarrows ? TUnitBytes{2, 1} : TUnitBytes{1, 2};
}

// 16 to 8 bits keeps the high byte of the sample offset by 32768; 8 to 16 bits is its inverse with a zero
// low byte. Both flip the top bit only. Shrinking runs upward, growing downward, in place. Each sample is
// converted on its own, so the channel count plays no part.
int32_t TSampleConverter::Convert(int32_t Bytes) {
    uint8_t* work = FWork.data();
    if (FWideBits != 0) {
        const int32_t samples = Bytes / 2;
        const int32_t width = FWideBits / 8;
        for (ptrdiff_t i = samples - 1; i >= 0; --i) {
            const uint8_t low = work[2 * i];
            const uint8_t high = work[2 * i + 1];
            uint8_t* out = work + i * width;
            if (FWideFloat) {
                const auto value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
                const float scaled = static_cast<float>(value) / 32768.0f;
                std::memcpy(out, &scaled, sizeof scaled);
                continue;
            }
            std::memset(out, 0, static_cast<size_t>(width - 2));
            out[width - 2] = low;
            out[width - 1] = high;
        }
        return samples * width;
    }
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

#include "converters/in_place_converter.h"

void TInPlaceConverter::PrepareConversion() {
    FHalves = HalvesData();
    const int64_t inputSize = RequireInput().Size();
    if (inputSize == -1)
        FSize = -1;
    else
        FSize = FHalves ? inputSize / 2 : inputSize * 2;
}

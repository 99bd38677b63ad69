#include "converters/in_place_converter.h"

#include "platform/numbers.h"

void TInPlaceConverter::PrepareConversion() {
    FHalves = HalvesData();
    const int32_t inputSize = RequireInput().Size();
    if (inputSize == -1)
        FSize = -1;
    else
        FSize = FHalves ? inputSize / 2 : MulWrap32(inputSize, 2);
}

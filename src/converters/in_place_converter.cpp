#include "converters/in_place_converter.h"

#include <algorithm>

void TInPlaceConverter::PrepareConversion() {
    const TUnitBytes units = PrepareUnits();
    FChunkSize = WorkBytes / std::max(units.In, units.Out) * units.In;
    const int64_t inputSize = RequireInput().Size();
    // Scaled by Out / In without overflow; a trailing part of a unit counts in proportion.
    FSize =
        inputSize == -1 ? -1 : inputSize / units.In * units.Out + inputSize % units.In * units.Out / units.In;
}

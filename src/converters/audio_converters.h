// The sample converters in one include: rate, channel count and sample size.
#pragma once

#include "converters/audio_procs.h"
#include "converters/ms_converter.h"
#include "converters/rate_converter.h"
#include "converters/sample_converter.h"

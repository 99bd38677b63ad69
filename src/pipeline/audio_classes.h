// The pipeline in one include: inputs, converters, outputs and their worker thread.
#pragma once

#include "pipeline/audio_converter.h"
#include "pipeline/audio_input.h"
#include "pipeline/audio_output.h"
#include "pipeline/audio_thread.h"
#include "pipeline/channel_layout.h"
#include "pipeline/swap_lock.h"
#include "platform/exceptions.h"

#include "codecs/bindings/opus_library.h"

#include "codecs/bindings/library_binder.h"

namespace Opus {

QPX_LIBRARY_LOADED_AT_START("libopus.so.0", QPX_OPUS_FUNCTIONS)

} // namespace Opus

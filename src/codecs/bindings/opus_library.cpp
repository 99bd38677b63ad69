/*
 * Builds the libopus binding for libopus.so.0 by expanding the shared macro.
 */
#include "codecs/bindings/opus_library.h"

#include "codecs/bindings/library_binder.h"

namespace Opus {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libopus.so.0", QPX_OPUS_FUNCTIONS)

} // namespace Opus

/*
 * Builds the libopusfile binding for libopusfile.so.0 by expanding the shared macro.
 */
#include "codecs/bindings/opusfile_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusFile {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libopusfile.so.0", QPX_OPUSFILE_FUNCTIONS)

} // namespace OpusFile

/*
 * Builds the libopusenc binding for libopusenc.so.0 from the names in QPX_OPUSENC_FUNCTIONS.
 */
#include "codecs/bindings/opusenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusEnc {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libopusenc.so.0", QPX_OPUSENC_FUNCTIONS)

} // namespace OpusEnc

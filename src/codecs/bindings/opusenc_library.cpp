#include "codecs/bindings/opusenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace OpusEnc {

QPX_LIBRARY_LOADED_AT_START("libopusenc.so.0", QPX_OPUSENC_FUNCTIONS)

} // namespace OpusEnc

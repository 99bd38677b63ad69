/*
 * Builds the libmad binding for libmad.so.0 from the names in QPX_MAD_FUNCTIONS.
 */
#include "codecs/bindings/mad_library.h"

#include "codecs/bindings/library_binder.h"

namespace MAD {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libmad.so.0", QPX_MAD_FUNCTIONS)

} // namespace MAD

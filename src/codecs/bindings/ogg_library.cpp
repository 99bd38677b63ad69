/*
 * Builds the libogg binding for libogg.so.0 from the names in QPX_OGG_FUNCTIONS.
 */
#include "codecs/bindings/ogg_library.h"

#include "codecs/bindings/library_binder.h"

namespace ogg {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libogg.so.0", QPX_OGG_FUNCTIONS)

} // namespace ogg

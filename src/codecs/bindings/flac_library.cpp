/*
 * Defines the libFLAC binding in namespace FLAC; NeedLibrary tries the load once, and
 * UnloadLibrary makes a new try possible.
 */
#include "codecs/bindings/flac_library.h"

#include "codecs/bindings/library_binder.h"

namespace FLAC {

// No residence is given here either, so a release keeps no extra reference to the library.
QPX_LIBRARY_LOADED_WHEN_NEEDED("libFLAC.so.12", QPX_FLAC_FUNCTIONS)

} // namespace FLAC

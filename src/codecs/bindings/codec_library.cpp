/*
 * Defines the libvorbis binding in namespace Codec: its published state, function pointers, and
 * load, need and release functions, which share one locked module.
 */
#include "codecs/bindings/codec_library.h"

#include "codecs/bindings/library_binder.h"

namespace Codec {

// No residence follows the list, so the module stays rsReleasable and UnloadLibrary can really
// unmap the library.
QPX_LIBRARY_LOADED_WHEN_NEEDED("libvorbis.so.0", QPX_VORBIS_FUNCTIONS)

} // namespace Codec

/*
 * Builds the libvorbisenc binding for libvorbisenc.so.2 from the names in QPX_VORBISENC_FUNCTIONS.
 */
#include "codecs/bindings/vorbisenc_library.h"

#include "codecs/bindings/library_binder.h"

namespace VorbisEnc {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libvorbisenc.so.2", QPX_VORBISENC_FUNCTIONS)

} // namespace VorbisEnc

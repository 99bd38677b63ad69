/*
 * Builds the libvorbisfile binding for libvorbisfile.so.3 from the names in
 * QPX_VORBISFILE_FUNCTIONS.
 */
#include "codecs/bindings/vorbisfile_library.h"

#include "codecs/bindings/library_binder.h"

namespace VorbisFile {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libvorbisfile.so.3", QPX_VORBISFILE_FUNCTIONS)

} // namespace VorbisFile

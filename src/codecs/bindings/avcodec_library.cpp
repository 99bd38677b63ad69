#include "codecs/bindings/avcodec_library.h"

#include "codecs/bindings/library_binder.h"

namespace LibAVCodec {

// FFmpeg's libraries bring dozens of their own, which stay loaded.
QPX_LIBRARY_LOADED_WHEN_NEEDED("libavcodec.so.59", QPX_AVCODEC_FUNCTIONS, TLibraryModule::rsResident)

} // namespace LibAVCodec

#include "codecs/bindings/avformat_library.h"

#include "codecs/bindings/library_binder.h"

namespace LibAVFormat {

// FFmpeg's libraries bring dozens of their own, which stay loaded.
QPX_LIBRARY_LOADED_WHEN_NEEDED("libavformat.so.59", QPX_AVFORMAT_FUNCTIONS, TLibraryModule::rsResident)

} // namespace LibAVFormat

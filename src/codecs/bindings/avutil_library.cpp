#include "codecs/bindings/avutil_library.h"

#include "codecs/bindings/library_binder.h"

namespace LibAVUtil {

// FFmpeg's libraries bring dozens of their own, which stay loaded.
QPX_LIBRARY_LOADED_WHEN_NEEDED("libavutil.so.57", QPX_AVUTIL_FUNCTIONS, TLibraryModule::rsResident)

} // namespace LibAVUtil

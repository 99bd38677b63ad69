#include "codecs/bindings/avutil_library.h"

#include "codecs/bindings/library_binder.h"

namespace LibAVUtil {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libavutil.so.57", QPX_AVUTIL_FUNCTIONS)

} // namespace LibAVUtil

#include "codecs/bindings/avformat_library.h"

#include "codecs/bindings/library_binder.h"

namespace LibAVFormat {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libavformat.so.59", QPX_AVFORMAT_FUNCTIONS)

} // namespace LibAVFormat

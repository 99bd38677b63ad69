#include "codecs/bindings/avcodec_library.h"

#include "codecs/bindings/library_binder.h"

namespace LibAVCodec {

QPX_LIBRARY_LOADED_WHEN_NEEDED("libavcodec.so.59", QPX_AVCODEC_FUNCTIONS)

} // namespace LibAVCodec

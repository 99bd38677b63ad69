// The Ogg Vorbis reader over fuzzed bytes in a memory stream: libvorbisfile through the reader's callbacks,
// the parameter operations and the decoding to the end, whole and over a sample range.
#include "codecs/bindings/codec_libraries.h"
#include "codecs/vorbis_in.h"
#include "file_input_run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadCodecLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    stream.Write(Data, static_cast<int32_t>(Size));
    stream.SetPosition(0);
    TVorbisIn reader(nullptr);
    reader.AssignInputStream(&stream);
    FuzzFileInput(reader);
    return 0;
}

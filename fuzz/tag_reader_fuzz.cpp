// The tag reader over fuzzed bytes. It tells the container by the bytes alone, so this one target reaches
// every tag TagLib reads for the program: ID3v2, APEv2 and ID3v1, Vorbis comments and FLAC pictures, RIFF
// INFO, MP4 atoms, ASF attributes. Whatever a damaged tag holds, the model it gives is valid UTF-8 under
// upper-case keys, as the writers and the window take it.
#include "fileinfo/tag_reader.h"
#include "fuzz_support.h"
#include "platform/latin1_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    const TTagModel tags = ReadTags(file.Fill(Data, Size));
    for (const TTagField& field : tags.Fields()) {
        FUZZ_CHECK(!field.Key.empty() && field.Key == TTagModel::NormalKey(field.Key));
        FUZZ_CHECK(IsUtf8(field.Key));
        for (const std::string& value : field.Values)
            FUZZ_CHECK(IsUtf8(value));
    }
    for (const TTagPicture& picture : tags.Pictures)
        FUZZ_CHECK(IsUtf8(picture.MimeType) && IsUtf8(picture.Description));
    return 0;
}

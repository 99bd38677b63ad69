// The settings file's reading over a fuzzed "para.ini": its lines joined with CR LF and the tagged values.
#include "app/settings_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TFuzzFile file;
    const std::string text = LoadFileText(file.Fill(Data, Size));
    // A lone CR or LF becomes CR LF, and the last line gains its line end.
    FUZZ_CHECK(text.size() <= 2 * Size + 2);
    FUZZ_CHECK(text.empty() || text.ends_with("\r\n"));
    for (const char* name : {"inidir", "site", ""}) {
        const std::string value = ReadTagValue(text, name);
        FUZZ_CHECK(value.size() <= text.size());
    }
    return 0;
}

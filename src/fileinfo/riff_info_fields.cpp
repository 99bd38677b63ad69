/*
 * Registers a string handler with TagLib that turns INFO chunk bytes into text and back, for all
 * its INFO tags at once.
 */
#include "fileinfo/riff_info_fields.h"

#include "platform/latin1_text.h"

#include <taglib/infotag.h>

namespace {

class TUtf8InfoText : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& Data) const override {
        // The text ends at its first zero byte.
        const int end = Data.find('\0');
        const std::string bytes(Data.data(), end < 0 ? Data.size() : static_cast<size_t>(end));
        return TagLib::String(IsUtf8(bytes) ? bytes : Latin1ToUtf8(bytes), TagLib::String::UTF8);
    }
    TagLib::ByteVector render(const TagLib::String& Text) const override {
        return Text.data(TagLib::String::UTF8);
    }
};

} // namespace

void UseUtf8RiffInfoTexts() {
    // Static because TagLib keeps only the pointer; the static below makes the registration run
    // once, however often the function is called.
    static const TUtf8InfoText handler;
    static const bool installed = [] {
        TagLib::RIFF::Info::Tag::setStringHandler(&handler);
        return true;
    }();
    (void)installed;
}

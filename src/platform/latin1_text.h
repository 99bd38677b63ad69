// Text in ISO 8859-1 (Latin-1), as ID3 version 1 tags hold it, to and from the program's UTF-8.
#pragma once

#include <string>
#include <string_view>

// Every byte is one character.
std::string Latin1ToUtf8(std::string_view Latin1);
// One byte per character: a character outside Latin-1 becomes its closest Latin-1 form (the letter without
// its accent, straight quotes, "..." for an ellipsis), else "?"; so does a byte that is not UTF-8.
std::string Utf8ToLatin1(std::string_view Utf8);
// Whether Text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view Text);

/*
 * Converts text between Latin-1 and UTF-8 and checks UTF-8 for form. Utf8ToLatin1 and IsUtf8 both
 * walk the text with NextCharacter, which moves on even at a bad byte, so their loops end. Codes
 * below 0x100 are copied as they are and the others go through ClosestLatin1.
 */
#include "platform/latin1_text.h"

#include <cstdint>

namespace {

// U+0100 to U+017F, Latin Extended-A: each letter without its mark. '*' marks the few that take two
// letters or are themselves in Latin-1; they are handled below.
constexpr std::string_view ExtendedA = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlLlLl"
                                       "NnNnNnnNnOoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYy*ZzZzZzs";

std::string_view ClosestLatin1(uint32_t Code) {
    switch (Code) {
    case 0x0132:
        return "IJ";
    case 0x0133:
        return "ij";
    case 0x0152:
        return "OE";
    case 0x0153:
        return "oe";
    case 0x0178:
        // Latin-1 has only the small y with diaeresis, 0xFF, so the capital falls back to it.
        return "\xFF";
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
        return "'";
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212:
        return "-";
    case 0x2026:
        return "...";
    case 0x20AC:
        return "EUR";
    default:
        break;
    }
    // Codes whose slot is '*' have already returned from the switch, so it must stay ahead of this
    // lookup. U+0141 reads slot 65, 'L'.
    if (Code >= 0x0100 && Code < 0x0100 + ExtendedA.size())
        return ExtendedA.substr(Code - 0x0100, 1);
    return "?";
}

// The character at Text[At], moving At past it; false (At moved by one byte) for a byte that starts no
// well-formed character.
bool NextCharacter(std::string_view Text, size_t& At, uint32_t& Code) {
    const auto lead = static_cast<uint8_t>(Text[At]);
    // Bytes 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms,
    // and 0xF5 upwards would pass U+10FFFF: all get length 0.
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    Code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    // The size test keeps the loop from reading past the end of a character cut short.
    bool valid = length != 0 && At + length <= Text.size();
    for (size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<uint8_t>(Text[At + k]);
        valid = (next & 0xC0) == 0x80;
        // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        Code = Code << 6 | (next & 0x3Fu);
    }
    // Overlong forms and surrogates are no characters.
    valid = valid && !(length == 3 && (Code < 0x800 || (Code >= 0xD800 && Code < 0xE000))) &&
            !(length == 4 && (Code < 0x10000 || Code > 0x10FFFF));
    // After a bad byte decoding resumes at the very next one, so a cut-off E2 82 yields two
    // failures.
    At += valid ? length : 1;
    return valid;
}

} // namespace

std::string Latin1ToUtf8(std::string_view Latin1) {
    std::string text;
    text.reserve(Latin1.size() * 2);
    for (const char byte : Latin1) {
        const auto c = static_cast<uint8_t>(byte);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            // The top two bits go into the lead byte, the low six into the next: 0xE9 becomes C3
            // A9.
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

std::string Utf8ToLatin1(std::string_view Utf8) {
    std::string text;
    // The result is never longer than the input: even "..." and "EUR" replace three bytes.
    text.reserve(Utf8.size());
    size_t at = 0;
    uint32_t code = 0;
    while (at < Utf8.size()) {
        if (!NextCharacter(Utf8, at, code))
            text += '?';
        else if (code < 0x100)
            text += static_cast<char>(code);
        else
            text += ClosestLatin1(code);
    }
    return text;
}

bool IsUtf8(std::string_view Text) {
    size_t at = 0;
    uint32_t code = 0;
    while (at < Text.size())
        if (!NextCharacter(Text, at, code))
            return false;
    return true;
}

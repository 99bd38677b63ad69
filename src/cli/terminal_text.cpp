/*
 * Decodes UTF-8 one sequence at a time, and on that builds the escaping of names and the measuring
 * and cutting of text by terminal columns. Utf8SequenceAt returns 0 for a byte it cannot decode,
 * and its callers then take that byte alone, so their loops move on by at least one byte.
 * Measuring and cutting both step through NextCharacter and so agree on where characters end and
 * how wide they are.
 */
#include "cli/terminal_text.h"

#include <array>
#include <cwchar>

namespace {

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

std::string HexEscape(unsigned char Byte) {
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    return {'\\', 'x', digits[Byte >> 4], digits[Byte & 0x0F]};
}

// The columns of one character: wcwidth's, but never less than none, and one where it knows none.
size_t CharacterWidth(char32_t Character) {
    const int width = ::wcwidth(static_cast<wchar_t>(Character));
    if (width < 0)
        return 1;
    return static_cast<size_t>(width);
}

// The next character's bytes at At (a stray byte alone) and its columns.
size_t NextCharacter(const std::string& Text, size_t At, size_t& Width) {
    char32_t character = 0;
    const size_t length = Utf8SequenceAt(Text, At, character);
    Width = length == 0 ? 1 : CharacterWidth(character);
    return length == 0 ? 1 : length;
}

} // namespace

size_t Utf8SequenceAt(const std::string& Text, size_t At, char32_t& Character) {
    const auto lead = static_cast<unsigned char>(Text[At]);
    if (lead < 0x80) {
        Character = lead;
        return 1;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || At + length > Text.size())
        return 0;
    // Keeps the lead byte's value bits: for E2 82 AC the mask is 0x7F >> 3 = 0x0F, so the value
    // goes 0x2, 0x82, 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(Text[At + i]);
        if (!IsContinuation(byte))
            return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes: C0 80 would give 0,
    // below 0x80, and is refused.
    constexpr std::array<char32_t, 5> least{0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    Character = value;
    return length;
}

std::string EscapedForLine(const std::string& Text) {
    std::string escaped;
    escaped.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        char32_t character = 0;
        const size_t length = Utf8SequenceAt(Text, i, character);
        if (length == 0) {
            // Steps over the byte here, because continue skips the advance at the loop's end.
            escaped += HexEscape(static_cast<unsigned char>(Text[i++]));
            continue;
        }
        switch (character) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        // Escapes are written for each byte, not for the code point: U+0085, stored as C2 85,
        // becomes "\xc2\x85".
        default:
            // U+0080 to U+009F: terminals take some of them as controls.
            if (character < 0x20 || (character >= 0x7F && character <= 0x9F))
                for (size_t b = 0; b < length; ++b)
                    escaped += HexEscape(static_cast<unsigned char>(Text[i + b]));
            else
                escaped.append(Text, i, length);
            break;
        }
        i += length;
    }
    return escaped;
}

size_t DisplayWidth(const std::string& Text) {
    size_t width = 0;
    for (size_t i = 0; i < Text.size();) {
        size_t columns = 0;
        i += NextCharacter(Text, i, columns);
        width += columns;
    }
    return width;
}

std::string FittedToWidth(const std::string& Text, size_t Width) {
    if (DisplayWidth(Text) <= Width)
        return Text;
    // Below three columns the dots are left out, which also keeps the subtraction from wrapping
    // below zero. With Width 5, "abcdefg" has room for 2 and becomes "ab...".
    const std::string ellipsis = Width >= 3 ? "..." : "";
    const size_t room = Width - ellipsis.size();
    size_t end = 0;
    size_t used = 0;
    while (end < Text.size()) {
        size_t columns = 0;
        const size_t length = NextCharacter(Text, end, columns);
        // A character of no width still passes when the room is used up, so combining marks stay
        // with their letter; a wide one that does not fit leaves a column unused.
        if (used + columns > room)
            break;
        used += columns;
        end += length;
    }
    return Text.substr(0, end) + ellipsis;
}

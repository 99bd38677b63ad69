#include "cli/terminal_text.h"

#include <array>

namespace {

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

std::string HexEscape(unsigned char Byte) {
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    return {'\\', 'x', digits[Byte >> 4], digits[Byte & 0x0F]};
}

} // namespace

std::string EscapedForLine(const std::string& Text) {
    std::string escaped;
    escaped.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Text[i]);
        switch (byte) {
        case '\\':
            escaped += "\\\\";
            continue;
        case '\n':
            escaped += "\\n";
            continue;
        case '\r':
            escaped += "\\r";
            continue;
        case '\t':
            escaped += "\\t";
            continue;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            escaped += HexEscape(byte);
        } else if (byte == 0xC2 && i + 1 < Text.size() && static_cast<unsigned char>(Text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(Text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: terminals take some of them as controls.
            escaped += HexEscape(byte) + HexEscape(static_cast<unsigned char>(Text[i + 1]));
            ++i;
        } else {
            escaped += Text[i];
        }
    }
    return escaped;
}

size_t DisplayWidth(const std::string& Text) {
    size_t width = 0;
    for (const char c : Text)
        if (!IsContinuation(static_cast<unsigned char>(c)))
            ++width;
    return width;
}

std::string FittedToWidth(const std::string& Text, size_t Width) {
    if (DisplayWidth(Text) <= Width)
        return Text;
    const std::string ellipsis = Width >= 3 ? "..." : "";
    const size_t keep = Width - ellipsis.size();
    size_t end = 0;
    for (size_t characters = 0; end < Text.size(); ++end)
        if (!IsContinuation(static_cast<unsigned char>(Text[end])) && characters++ == keep)
            break;
    return Text.substr(0, end) + ellipsis;
}

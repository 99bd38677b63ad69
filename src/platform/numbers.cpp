/*
 * Rounds doubles to 64-bit integers and parses 32-bit integer text. Both rounding functions round
 * first and then pass through Saturate, since casting a double outside the integer's range is
 * undefined. StrToInt and StrToIntDef share ParseInt and differ only in how they answer its
 * failure.
 */
#include "platform/numbers.h"

#include "platform/exceptions.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

int64_t Saturate(double Value) {
    if (std::isnan(Value))
        return 0;
    if (Value >= 9.2233720368547748e18)
        return std::numeric_limits<int64_t>::max();
    if (Value <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(Value);
}

// Accepts leading blanks, one sign, then digits to the very end: a trailing blank fails. Result is
// written only on success.
bool ParseInt(const std::string& Text, int32_t& Result) {
    size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) {
        negative = Text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < Text.size() && Text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // No digits are left, as in "", "-", "$" or "0x".
    if (i >= Text.size())
        return false;
    int64_t value = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        // Checking after each digit keeps value far from 64-bit overflow. Decimal may reach
        // 0x80000000 here so that "-2147483648" parses; without the minus the last range check
        // rejects it.
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL))
            return false;
    }
    // Hex digits give the bit pattern, so "$FFFFFFFF" is -1. "-$80000000" negates to 2147483648
    // and is rejected below.
    if (base == 16)
        value = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    Result = static_cast<int32_t>(value);
    return true;
}

} // namespace

int64_t RoundHalfEven(double Value) {
    // nearbyint rounds in the current mode, which is round-to-nearest-even unless changed.
    return Saturate(std::nearbyint(Value));
}

int64_t RoundHalfUp(double Value) {
    return Saturate(std::round(Value));
}

int32_t StrToInt(const std::string& Text) {
    int32_t result = 0;
    if (!ParseInt(Text, result))
        throw EConvertError("'" + Text + "' is not a valid integer value");
    return result;
}

int32_t StrToIntDef(const std::string& Text, int32_t Default) {
    int32_t result = 0;
    return ParseInt(Text, result) ? result : Default;
}

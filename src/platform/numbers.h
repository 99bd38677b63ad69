// Number helpers: rounding rules and 32-bit arithmetic with defined wrap-around, integer parsing.
#pragma once

#include <cstdint>
#include <string>

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). Values beyond the 64-bit range
// saturate.
int64_t RoundHalfEven(double Value);

// Nearest integer, halves away from zero (2.5 -> 3); used only by the file list's length column.
int64_t RoundHalfUp(double Value);

// Two's-complement wrap of a wider result into 32 bits, as 32-bit integer arithmetic would give it.
constexpr int32_t Wrap32(int64_t Value) {
    return static_cast<int32_t>(static_cast<uint32_t>(Value));
}
constexpr int32_t MulWrap32(int32_t A, int32_t B) {
    return static_cast<int32_t>(static_cast<uint32_t>(A) * static_cast<uint32_t>(B));
}
constexpr int32_t AddWrap32(int32_t A, int32_t B) {
    return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}

// Decimal (or $hex) integer text to int32; raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const std::string& Text);
// The same, but returns Default instead of raising.
int32_t StrToIntDef(const std::string& Text, int32_t Default);

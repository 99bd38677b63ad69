// The program's one list of ID3v1 genre names, numbers 0 to 125 in this program's spellings, with the
// lookups by name and by number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t ID3v1GenreCount = 126;

// Index = genre number.
extern const std::array<std::string_view, ID3v1GenreCount> ID3v1Genres;

// The number of a name spelled exactly as in the list (case included); -1 when it is not in the list.
int32_t ID3v1GenreNumber(std::string_view Name);

// The name of a genre number; empty text when the number is outside 0 to 125.
std::string ID3v1GenreName(int32_t Number);

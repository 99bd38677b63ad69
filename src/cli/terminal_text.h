// Text for a terminal line: file names made safe to print on one line, and widths counted in the columns a
// terminal gives UTF-8 text (wcwidth: two for wide characters, none for combining ones).
#pragma once

#include <cstddef>
#include <string>

// The length of the well-formed UTF-8 sequence at Text[At] (1 to 4), its code point in Character; 0 for a
// byte that starts none (a stray continuation, a cut, overlong or surrogate sequence, past U+10FFFF).
size_t Utf8SequenceAt(const std::string& Text, size_t At, char32_t& Character);

// Control characters (C0, DEL and the C1 range), bytes that are not UTF-8 and the backslash written as C
// escapes ("\n", "\t", "\x1b", "\xff", "\\"), so that a name stays on its line, moves no cursor, and reads
// back unambiguously.
std::string EscapedForLine(const std::string& Text);

// The columns Text takes on a terminal of the current locale's character type (LC_CTYPE); a character the
// locale gives no width counts one.
size_t DisplayWidth(const std::string& Text);

// Text cut to at most Width columns, never inside a UTF-8 sequence; a cut text ends in "...".
std::string FittedToWidth(const std::string& Text, size_t Width);

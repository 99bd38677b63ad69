// Text for a terminal line: file names made safe to print on one line, and widths counted in the columns a
// terminal gives UTF-8 text (one per character; wide characters are not told apart).
#pragma once

#include <cstddef>
#include <string>

// Control characters (C0, DEL and the C1 range) and the backslash written as C escapes ("\n", "\t",
// "\x1b", "\\"), so that a name stays on its line, moves no cursor, and reads back unambiguously.
std::string EscapedForLine(const std::string& Text);

// The columns Text takes: its characters, counting each UTF-8 sequence once.
size_t DisplayWidth(const std::string& Text);

// Text cut to at most Width columns, never inside a UTF-8 sequence; a cut text ends in "...".
std::string FittedToWidth(const std::string& Text, size_t Width);

// Output names made from a row's tag: a pattern such as "{artist}/{album}/{tracknumber:02} - {title}" gives
// the row's output path below the output folder, and any name the user types is made safe as a file name.
#pragma once

#include "fileinfo/tag_model.h"

#include <string>

// The default pattern: the row's name, as the file list shows it.
inline constexpr const char* DefaultOutputNamePattern = "{name}";

// The output's path relative to the output folder, without extension, "/" between folders. {name} is the
// row's name; any other {key} a tag field (its first value; several artists joined by ", "), {year} the
// DATE's year, {track} and {disc} the numbers; {key:02} pads a number with zeros to two digits. A missing
// {artist} or {album} reads "Unknown", another missing field is empty. Characters that cannot be in a file
// name are replaced, a "/" inside a value included (the row's name, a file name already, loses only "/");
// empty, "." and ".." folders are dropped, so the path can never leave the output folder. Falls back to the
// row's name when nothing is left.
std::string OutputNameFromPattern(const std::string& Pattern, const std::string& RowName,
                                  const TTagModel& Tags);

// Name made safe as one file name: "/" and "\" become "-", characters that cannot be in a file name "_",
// spaces and dots at the end go, and "." or ".." becomes "_"; empty stays empty. Long names are cut at a
// character's boundary so the extension still fits.
std::string SafeFileName(const std::string& Name);

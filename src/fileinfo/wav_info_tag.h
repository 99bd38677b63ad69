// The texts of a WAV file's LIST chunk of type "INFO" ("INAM" the title, "IART" the artist ...), by their
// four-letter IDs, as stored up to their first zero byte.
#pragma once

#include <map>
#include <string>

// Empty when the file is no RIFF WAVE file or holds no such chunk; the first text of each ID. Raises
// EFOpenError when the file cannot be opened.
std::map<std::string, std::string> ReadWavInfoTexts(const std::string& FileName);

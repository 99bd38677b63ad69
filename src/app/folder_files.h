// The files below a folder, as a whole folder is added to the file list: every file of every folder under
// it, depth first, the entries of each folder in the byte order of their names.
#pragma once

#include "app/left_out_files.h"

#include <string>
#include <vector>

// Paths formed from Folder (its trailing separators dropped) and the names below it, so that a file reached
// through a link to a folder keeps the link's name in its path. A link to a folder is followed unless that
// folder was already walked (no loops, no folder twice); a folder that cannot be read (Folder itself
// included) is passed over and added to Unreadable with the system's reason. Files whose paths are too long
// for the system to open whole are found all the same.
std::vector<std::string> FilesBelow(const std::string& Folder, std::vector<TLeftOut>* Unreadable = nullptr);

// Folder without its trailing separators ("/" stays "/").
std::string WithoutTrailingSeparators(const std::string& Folder);

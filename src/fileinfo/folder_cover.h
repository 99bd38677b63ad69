// Pictures from beside the source and the picture size limit: a folder's cover image (folder.jpg,
// cover.jpg) for a source that has no picture, and pictures too large for the user's limit left out.
#pragma once

#include "fileinfo/tag_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The first of folder.jpg, folder.jpeg, folder.png, cover.jpg, cover.jpeg, cover.png (in any case) in the
// source's folder, as a front cover; nothing when there is none, it cannot be read, is no image or is larger
// than 16 MiB.
std::optional<TTagPicture> FolderCover(const std::string& SourcePath);
// Adds the folder's cover when Tags has no picture; true when it did.
bool AddFolderCover(TTagModel& Tags, const std::string& SourcePath);

// Leaves out the pictures larger than MaxBytes, with one note for each; MaxBytes 0 or less is no limit.
std::vector<std::string> DropLargePictures(TTagModel& Tags, int64_t MaxBytes);

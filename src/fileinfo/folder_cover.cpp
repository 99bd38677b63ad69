/*
 * Finds a cover picture beside a source file and drops oversized pictures from a tag. FolderCover
 * scans the folder once, noting one path per known name, then has ReadCover try them in turn.
 * AddFolderCover puts the result into tags that have no picture yet, while DropLargePictures works
 * on its own, removing pictures by size and returning a note for each.
 */
#include "fileinfo/folder_cover.h"

#include "fileinfo/taglib_fields.h"
#include "platform/streams.h"

#include <array>
#include <filesystem>

namespace {

constexpr int64_t MaxCoverBytes = int64_t{16} * 1024 * 1024;
// The order is the priority, folder before cover. Entries must be lower case, because file names
// are lowered before the comparison.
constexpr std::array<const char*, 6> CoverNames{"folder.jpg", "folder.jpeg", "folder.png",
                                                "cover.jpg",  "cover.jpeg",  "cover.png"};

std::string Lower(std::string Text) {
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return Text;
}

std::optional<TTagPicture> ReadCover(const std::filesystem::path& Path) {
    try {
        TFileStream file(Path.string(), fmOpenRead | fmShareDenyWrite);
        const int64_t size = file.Size();
        if (size <= 0 || size > MaxCoverBytes)
            return std::nullopt;
        TTagPicture picture;
        picture.Data.resize(static_cast<size_t>(size));
        file.ReadBuffer(picture.Data.data(), static_cast<int32_t>(size));
        // The type is taken from the data, not from the file extension; an empty answer rejects
        // the file.
        picture.MimeType = ImageMimeType(picture.Data);
        if (picture.MimeType.empty())
            return std::nullopt;
        return picture;
    } catch (const EStreamError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<TTagPicture> FolderCover(const std::string& SourcePath) {
    const std::filesystem::path folder = std::filesystem::path(SourcePath).parent_path();
    std::error_code error;
    // A bare file name has an empty parent path, which stands for the current folder.
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
    if (error)
        return std::nullopt;
    std::array<std::filesystem::path, CoverNames.size()> found;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = Lower(entry.path().filename().string());
        for (size_t i = 0; i < CoverNames.size(); ++i)
            if (name == CoverNames[i] && found[i].empty() && entry.is_regular_file(error))
                found[i] = entry.path();
    }
    // A candidate that is empty, too large, unreadable or of no known image type gives way to the
    // next name.
    for (const std::filesystem::path& path : found)
        if (!path.empty())
            if (std::optional<TTagPicture> cover = ReadCover(path))
                return cover;
    return std::nullopt;
}

bool AddFolderCover(TTagModel& Tags, const std::string& SourcePath) {
    if (!Tags.Pictures.empty())
        return false;
    std::optional<TTagPicture> cover = FolderCover(SourcePath);
    if (!cover)
        return false;
    Tags.Pictures.push_back(std::move(*cover));
    return true;
}

std::vector<std::string> DropLargePictures(TTagModel& Tags, int64_t MaxBytes) {
    std::vector<std::string> notes;
    // Zero or a negative value means no limit.
    if (MaxBytes <= 0)
        return notes;
    std::erase_if(Tags.Pictures, [&](const TTagPicture& Picture) {
        const int64_t size = static_cast<int64_t>(Picture.Data.size());
        if (size <= MaxBytes)
            return false;
        // Rounded up, so a picture just over the limit does not read as equal to it: 512001 bytes
        // against 512000 gives 501 KiB and 500 KiB.
        notes.push_back("Picture left out: " + std::to_string((size + 1023) / 1024) +
                        " KiB is more than the limit of " + std::to_string(MaxBytes / 1024) + " KiB.");
        return true;
    });
    return notes;
}

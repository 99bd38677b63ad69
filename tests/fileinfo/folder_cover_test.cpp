// The folder's cover picture for sources without one, and the picture size limit.
#include "fileinfo/folder_cover.h"

#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::vector<uint8_t> Jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
const std::vector<uint8_t> Png{0x89, 'P', 'N', 'G', 4, 5, 6};

TEST(FolderCover, FolderThenCoverInAnyCaseOnlyWhenTheSourceHasNone) {
    TScratchDir dir;
    const std::string source = dir.Path("song.flac");
    TTagModel tags;
    EXPECT_FALSE(AddFolderCover(tags, source));

    dir.Write("notes.txt", {'x'});
    dir.Write("Cover.PNG", Png);
    // An image file that holds no image is passed over.
    dir.Write("folder.jpg", {'n', 'o'});
    ASSERT_TRUE(AddFolderCover(tags, source));
    EXPECT_EQ(tags.Pictures, (std::vector<TTagPicture>{{3, "image/png", "", Png}}));
    // A source with a picture keeps its own.
    EXPECT_FALSE(AddFolderCover(tags, source));

    dir.Write("FOLDER.JPG", Jpeg);
    std::filesystem::remove(dir.Path("folder.jpg"));
    EXPECT_EQ(FolderCover(source)->Data, Jpeg);
    EXPECT_FALSE(FolderCover(dir.Path("missing/song.flac")));
}

TEST(FolderCover, PicturesAboveTheLimitLeftOutWithANote) {
    TTagModel tags;
    tags.Pictures = {{3, "image/jpeg", "", std::vector<uint8_t>(3000, 1)},
                     {4, "image/jpeg", "", std::vector<uint8_t>(1024, 2)}};
    EXPECT_TRUE(DropLargePictures(tags, 0).empty());
    EXPECT_EQ(tags.Pictures.size(), 2u);
    EXPECT_EQ(DropLargePictures(tags, 1024),
              std::vector<std::string>{"Picture left out: 3 KiB is more than the limit of 1 KiB."});
    ASSERT_EQ(tags.Pictures.size(), 1u);
    EXPECT_EQ(tags.Pictures[0].Type, 4);
}

} // namespace

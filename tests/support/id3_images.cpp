/*
 * Builds ID3 tags byte by byte. The ID3v2 image is sized from the outside in: the header and
 * footer are taken off the requested total, and the frame and padding fill what remains. The ID3v1
 * image writes fields at fixed offsets into 128 zeroed bytes, so short texts end up zero-padded.
 */
#include "support/id3_images.h"

#include <algorithm>
#include <stdexcept>

std::vector<uint8_t> ID3v2TagImage(uint32_t TotalSize, bool WithFooter) {
    const uint32_t extra = WithFooter ? 20 : 10;
    if (TotalSize < extra)
        throw std::invalid_argument("ID3v2 tag too small");
    const uint32_t body = TotalSize - extra;
    const uint8_t version = WithFooter ? 4 : 3;
    // The size leaves out header and footer and holds seven bits per byte: a body of 300 is stored
    // as 0, 0, 2, 44. It must stay below 2^28 to fit.
    std::vector<uint8_t> tag{'I',
                             'D',
                             '3',
                             version,
                             0,
                             static_cast<uint8_t>(WithFooter ? 0x10 : 0),
                             static_cast<uint8_t>(body >> 21 & 0x7F),
                             static_cast<uint8_t>(body >> 14 & 0x7F),
                             static_cast<uint8_t>(body >> 7 & 0x7F),
                             static_cast<uint8_t>(body & 0x7F)};
    const std::string title = "Fixture";
    // Ten bytes of frame header, one encoding byte and seven of text make 18, so a smaller body is
    // padding alone.
    const uint32_t frame = 10 + 1 + static_cast<uint32_t>(title.size());
    std::vector<uint8_t> content;
    if (body >= frame) {
        content = {'T', 'I', 'T', '2', 0, 0, 0, static_cast<uint8_t>(frame - 10), 0, 0, 0};
        content.insert(content.end(), title.begin(), title.end());
    }
    content.resize(body, 0);
    tag.insert(tag.end(), content.begin(), content.end());
    if (WithFooter) {
        // The footer repeats the header with its identifier reversed.
        std::vector<uint8_t> footer(tag.begin(), tag.begin() + 10);
        std::copy_n("3DI", 3, footer.begin());
        tag.insert(tag.end(), footer.begin(), footer.end());
    }
    return tag;
}

std::vector<uint8_t> ID3v1TagImage(const TID3v1Fields& Fields) {
    std::vector<uint8_t> tag(128, 0);
    std::copy_n("TAG", 3, tag.begin());
    const auto put = [&tag](size_t Offset, const std::string& Text, size_t Size) {
        std::copy_n(Text.begin(), std::min(Text.size(), Size),
                    tag.begin() + static_cast<std::ptrdiff_t>(Offset));
    };
    put(3, Fields.SongName, 30);
    put(33, Fields.Artist, 30);
    put(63, Fields.Album, 30);
    put(93, Fields.Year, 4);
    if (Fields.Track >= 0) {
        put(97, Fields.Comment, 28);
        // A zero here followed by a track number marks version 1.1, which is why the comment loses
        // two bytes.
        tag[125] = 0;
        tag[126] = static_cast<uint8_t>(Fields.Track);
    } else {
        put(97, Fields.Comment, 30);
    }
    tag[127] = Fields.Genre;
    return tag;
}

// TTagValues: the seven texts of a tag as the MP3 encoder takes them, in UTF-8.
#pragma once

#include <string>

struct TTagValues {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Track;
    std::string Comment;
    std::string Genre;

    bool operator==(const TTagValues&) const = default;
};

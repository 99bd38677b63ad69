// TAlbumGains: the rows of a job grouped into albums for the album gain, each row's measure as it ends,
// and, once an album's last row has ended, its gain for every file it wrote, or why it gets none. One serves
// every engine of the window model; it is used on the main thread only.
#pragma once

#include "converters/replay_gain.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TAlbumGains {
public:
    // Row belongs to the album Key (AlbumKey) and is still to end.
    void AddRow(int32_t Row, const std::string& Key);
    // A row's measure, taken when its conversion ended well (before its file has its final name).
    void Measured(int32_t Row, const TLoudnessMeasure& Measure);

    // What the end of an album's last row brings.
    struct TAlbumEnd {
        // Every row of the album, in the order they were added.
        std::vector<int32_t> Rows;
        // Each done row's file under its final name; empty when a row was not done, or wrote no file.
        std::vector<std::string> Files;
        // None when a row was not done: the album gets no gain.
        std::optional<TReplayGain> Gain;
    };
    // Row ended, Done under the name File (empty: into no file of its own) or not; the album's end once this
    // was its last row. A row of no album, or ended before, brings nothing.
    std::optional<TAlbumEnd> RowEnded(int32_t Row, bool Done, const std::string& File);

private:
    struct TRowEntry {
        size_t Album = 0;
        bool Ended = false;
        bool Done = false;
        std::string File;
        std::optional<TLoudnessMeasure> Measure;
    };
    std::map<std::string, size_t> FAlbumOfKey;
    std::vector<std::vector<int32_t>> FAlbumRows;
    std::map<int32_t, TRowEntry> FRows;
};

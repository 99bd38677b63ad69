/*
 * Groups rows into albums by key and works out an album's gain when the last of its rows ends.
 * FAlbumOfKey gives a key's index into FAlbumRows, and each entry in FRows holds the same index to
 * lead back from a row. An album's rows must all be added before the first ends, because the album
 * counts as ended once the rows known so far have.
 */
#include "app/album_gains.h"

#include <algorithm>

void TAlbumGains::AddRow(int32_t Row, const std::string& Key) {
    if (FRows.contains(Row))
        return;
    // The current size is the index the new list is about to take; for a known key it is ignored
    // and the stored index stands.
    const auto [at, added] = FAlbumOfKey.try_emplace(Key, FAlbumRows.size());
    if (added)
        FAlbumRows.emplace_back();
    FAlbumRows[at->second].push_back(Row);
    FRows[Row].Album = at->second;
}

void TAlbumGains::Measured(int32_t Row, const TLoudnessMeasure& Measure) {
    const auto row = FRows.find(Row);
    if (row != FRows.end() && !row->second.Ended)
        row->second.Measure = Measure;
}

std::optional<TAlbumGains::TAlbumEnd> TAlbumGains::RowEnded(int32_t Row, bool Done, const std::string& File) {
    const auto found = FRows.find(Row);
    if (found == FRows.end() || found->second.Ended)
        return std::nullopt;
    TRowEntry& entry = found->second;
    entry.Ended = true;
    // A row done without a measure (silence has one) was not measured as the album was: no album gain.
    entry.Done = Done && entry.Measure.has_value();
    // A row that doesn't count as done keeps an empty name, so Files stays in step with Rows.
    entry.File = entry.Done ? File : std::string();
    const std::vector<int32_t>& rows = FAlbumRows[entry.Album];
    if (!std::all_of(rows.begin(), rows.end(), [this](int32_t R) { return FRows[R].Ended; }))
        return std::nullopt;
    TAlbumEnd end;
    end.Rows = rows;
    std::vector<TLoudnessMeasure> measures;
    bool allDone = true;
    for (const int32_t row : rows) {
        const TRowEntry& member = FRows[row];
        end.Files.push_back(member.File);
        allDone = allDone && member.Done;
        if (member.Measure)
            measures.push_back(*member.Measure);
    }
    if (allDone)
        end.Gain = AlbumReplayGain(measures);
    return end;
}

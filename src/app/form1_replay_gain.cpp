// ReplayGain in the main window's job: the "ReplayGain" choice, greyed out without libebur128; each done
// row's measured track gain written into its file before the commit; the albums of the job, whose gain
// goes into every file of an album once its last row has ended well.
#include "app/form1.h"

#include "app/replay_gain_tags.h"
#include "codecs/bindings/ebur128_library.h"
#include "fileinfo/tag_reader.h"
#include "platform/main_thread.h"

#include <numeric>
#include <utility>

namespace {

constexpr int32_t TrackAndAlbum = 2;

} // namespace

bool TForm1::OfferLoudnessChoice(TComboBox& Box, std::string& Hint, std::string Offered) {
    if (Ebur128LibraryAvailable()) {
        Hint = std::move(Offered);
        return true;
    }
    try {
        CheckEbur128Library();
    } catch (const std::exception& E) {
        Hint = E.what();
    }
    Box.SetItemIndex(0);
    Box.SetEnabled(false);
    return false;
}

void TForm1::BindReplayGain() {
    AlbumByBox.OnSelect = [this] {
        AlbumGrouping = AlbumByBox.ItemIndex() == 1 ? TAlbumGrouping::ByTags : TAlbumGrouping::ByFolder;
    };
    if (!OfferLoudnessChoice(ReplayGainBox, ReplayGainHint,
                             "Measures each file's loudness while converting and writes its ReplayGain; "
                             "\"Track and album\" adds the gain of each folder's files taken together"))
        // Albums matter to the gains alone.
        AlbumByBox.SetEnabled(false);
}

void TForm1::GroupAlbums(int32_t Count) {
    std::vector<int32_t> rows(static_cast<size_t>(std::max(Count, 0)));
    std::iota(rows.begin(), rows.end(), 0);
    GroupAlbums(rows);
}

void TForm1::GroupAlbums(const std::vector<int32_t>& Rows) {
    FAlbumGains.reset();
    if (!ReplayGainBox.Enabled() || ReplayGainBox.ItemIndex() != TrackAndAlbum)
        return;
    FAlbumGains = std::make_unique<TAlbumGains>();
    for (const int32_t row : Rows)
        if (row >= 0 && row < ListView1.Count())
            FAlbumGains->AddRow(row, AlbumKeyOf(row));
}

std::string TForm1::AlbumKeyOf(int32_t Row) {
    const std::string& path = ListView1.Row(Row).FullPath;
    TTagModel tags;
    if (AlbumGrouping == TAlbumGrouping::ByTags) {
        try {
            tags = ReadTags(path);
        } catch (const std::exception&) {
            // Its route says why the file cannot be read; its folder makes its album meanwhile.
        }
    }
    return AlbumKey(AlbumGrouping, path, tags.Value("ALBUM"), tags.Value("ALBUMARTIST"));
}

std::optional<TReplayGain> TForm1::TakeTrackGain(const TRowRoute& ARoute) {
    if (!ARoute.Loudness)
        return std::nullopt;
    if (FAlbumGains)
        FAlbumGains->Measured(ARoute.Row, *ARoute.Loudness);
    return TrackReplayGain(*ARoute.Loudness);
}

bool TForm1::WritingAlbumGain(int32_t Row) const {
    return FAlbumGainRows.contains(Row);
}

void TForm1::AlbumRowEnded(int32_t Row, bool Done, const std::string& File) {
    if (!FAlbumGains)
        return;
    std::optional<TAlbumGains::TAlbumEnd> album = FAlbumGains->RowEnded(Row, Done, File);
    if (!album)
        return;
    // A row whose outcome says more already keeps it.
    const auto note = [this](const std::vector<int32_t>& Rows, const std::string& Why) {
        for (const int32_t row : Rows)
            if (row >= 0 && row < ListView1.Count() && ListView1.Row(row).State == TRowState::Done &&
                ListView1.Row(row).Reason == TRowReason::None)
                SetRowOutcome(row, TRowState::Done, TRowReason::NoAlbumGain,
                              ReasonText(TRowReason::NoAlbumGain, Why));
    };
    if (!album->Gain) {
        note(album->Rows, "a file of its album was not converted");
        return;
    }
    // On the commit queue, after the renames of the album's files.
    ++FCommitsPending;
    FAlbumGainRows.insert(album->Rows.begin(), album->Rows.end());
    FCommits.Add([this, album = std::move(*album), note, options = FAlbumTagOptions,
                  alive = std::weak_ptr<bool>(FAlive)] {
        std::string error;
        for (const std::string& file : album.Files) {
            if (file.empty())
                continue;
            try {
                WriteReplayGain(file, TGainScope::Album, *album.Gain, options);
            } catch (const std::exception& E) {
                if (error.empty())
                    error = E.what();
            }
        }
        MainThread::Post([this, rows = album.Rows, error, note, alive] {
            if (alive.expired())
                return;
            --FCommitsPending;
            for (const int32_t row : rows)
                FAlbumGainRows.erase(row);
            if (!error.empty())
                note(rows, error);
        });
    });
}

// "Adjust volume" in the main window's job: the choice, greyed out without libebur128; the gain each row's
// second pass applies, measured by its first. To an album's gain, every row of the job is measured first
// (on all engines), then the albums' gains are known and the rows are converted.
#include "app/form1.h"

#include "codecs/bindings/ebur128_library.h"

namespace {

constexpr int32_t ToAlbumGain = 2;

} // namespace

void TForm1::BindNormalize() {
    OfferLoudnessChoice(NormalizeBox, NormalizeHint,
                        "Brings MP3, Ogg, Opus and M4a files to -18 LUFS, never past -1 dBTP: every file is "
                        "decoded twice, the first pass measures it. Wav and Flac files are left as they are");
}

bool TForm1::AdjustsAlbumVolume() const {
    const TTargetKind& target = SelectedTarget();
    TConversionSettings settings;
    settings.Normalize = NormalizeBox.Enabled() && NormalizeBox.ItemIndex() == ToAlbumGain;
    return AdjustsVolume({target.UsesWavPage, target.StagedRate, {}, target.Lossless}, settings);
}

void TForm1::MeasureAlbumVolumes(const std::vector<int32_t>& Rows, size_t Engines,
                                 const std::function<void()>& Poll) {
    FFirstPasses.clear();
    FAlbumVolumes.clear();
    RouteRows(Rows, Engines, TRoutePass::First, Poll);
    std::map<std::string, std::vector<int32_t>> albums;
    for (const int32_t row : Rows) {
        if (row < 0 || row >= ListView1.Count())
            continue;
        // Failed or aborted: no second pass.
        FAlbumVolumes[row] = std::nullopt;
        if (FFirstPasses.contains(row))
            albums[AlbumKeyOf(row)].push_back(row);
    }
    // A row that could not be measured is not converted, and its album is what is left of it.
    for (const auto& [key, rows] : albums) {
        std::vector<TLoudnessMeasure> measures;
        for (const int32_t row : rows)
            measures.push_back(FFirstPasses.at(row));
        const TReplayGain gain = AlbumReplayGain(measures);
        for (const int32_t row : rows)
            FAlbumVolumes[row] = gain;
    }
    FFirstPasses.clear();
}

TRoutePass TForm1::PassOf(int32_t Row, std::optional<TReplayGain>& Volume) const {
    const auto found = FAlbumVolumes.find(Row);
    if (found == FAlbumVolumes.end())
        return TRoutePass::Whole;
    Volume = found->second;
    return Volume ? TRoutePass::Second : TRoutePass::None;
}

void TForm1::FirstPassMeasured(int32_t Row, const TLoudnessMeasure& Measure) {
    FFirstPasses[Row] = Measure;
    // Waiting for the rest of the job's first passes.
    if (Row >= 0 && Row < ListView1.Count()) {
        ListView1.Row(Row).State = TRowState::Waiting;
        ListView1.RowsChanged();
    }
}

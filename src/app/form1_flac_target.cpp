// The FLAC target: every source kind to the encoder at its own rate and sample size (16-bit PCM passes
// unchanged), with the chosen compression level and the row's tag as Vorbis comments; the encoder's
// handlers.
#include "app/form1.h"

#include "app/source_kinds.h"
#include "codecs/flac_out.h"

void TForm1::ConvertToFlac(const std::string& Path) {
    const TSourceKind* kind = SourceKindOf(Path);
    if (kind == nullptr)
        return;
    // Set for every row: the encoder forgets its comments when a run ends.
    FLACOut1->SetComments(RowComments(*kind));
    AddEncoderStage(*kind, Path, FLACOut1,
                    [this](TAudioFileIn* Source) { WireWithChannels(Source, FLACOut1, true, false, false); });
}

void TForm1::FLACOut1Done() {
    StageEnded(FLACOut1);
}

void TForm1::FLACOut1Progress() {
    ShowOutputProgress(FLACOut1);
}

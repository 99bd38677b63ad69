// The Opus target: every source kind to the encoder (which resamples to 48000 Hz itself) with the chosen
// channels, bitrate and mode, and the row's tag as Vorbis comments; the encoder's handlers.
#include "app/form1.h"

#include "app/source_kinds.h"
#include "codecs/opus_out.h"

void TForm1::ConvertToOpus(const std::string& Path) {
    const TSourceKind* kind = SourceKindOf(Path);
    if (kind == nullptr)
        return;
    // Set for every row: the encoder forgets its comments when a run ends.
    OpusOut1->SetComments(RowComments(*kind));
    AddEncoderStage(*kind, Path, OpusOut1, [this](TAudioFileIn* Source) {
        WireWithChannels(Source, OpusOut1, false, OpusMonoRadio.Checked(), OpusStereoRadio.Checked());
    });
}

void TForm1::OpusOut1Done() {
    StageEnded(OpusOut1);
}

void TForm1::OpusOut1Progress() {
    ShowOutputProgress(OpusOut1);
}

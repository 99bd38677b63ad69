// The Ogg Vorbis target: every source kind through the encoding stage it shares with the FLAC and Opus
// targets, with the chosen channels; the comment every file carries and the encoder's handlers.
#include "app/form1.h"

#include "app/source_kinds.h"
#include "codecs/vorbis_out.h"

void TForm1::WireToVorbisOut(TAudioFileIn* Source) {
    // "Keep as it is" hands every channel to the encoder, which keeps each in its place.
    WireWithChannels(Source, VorbisOut1, false, OggMonoRadio.Checked(), OggStereoRadio.Checked());
}

void TForm1::ConvertToOgg(const std::string& Path) {
    // One comment line per file, named so that players show it; a failed run leaves none behind for the next.
    VorbisOut1->SetComments({"COMMENT=Made with Quillaphonetix"});
    const TSourceKind* kind = SourceKindOf(Path);
    if (kind == nullptr)
        return;
    AddEncoderStage(*kind, Path, VorbisOut1, [this](TAudioFileIn* Source) { WireToVorbisOut(Source); });
}

void TForm1::VorbisOut1Done() {
    StageEnded(VorbisOut1);
}

void TForm1::VorbisOut1Progress() {
    ShowOutputProgress(VorbisOut1);
}

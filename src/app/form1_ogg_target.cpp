// The Ogg Vorbis target: WAV and Ogg Vorbis sources wired to the encoder with the chosen channels, MP3
// sources decoded first; the comment every file carries and the encoder's handlers.
#include "app/form1.h"

#include "app/source_kinds.h"

#include "codecs/mp3_to_wav.h"
#include "codecs/vorbis_in.h"
#include "codecs/vorbis_out.h"
#include "converters/audio_converters.h"
#include "wav/wave_in.h"

bool TForm1::WireToVorbisOut(TAudioFileIn* Source) {
    const int32_t channels = Source->Channels();
    const bool remix =
        (OggMonoRadio.Checked() && channels != 1) || (OggStereoRadio.Checked() && channels != 2);
    if (RemixRefused(channels, remix))
        return false;
    TAudioInput* input = SixteenBit(Source);
    if (remix) {
        MSConverter1->SetInput(input);
        input = MSConverter1;
    }
    VorbisOut1->SetInput(input);
    return true;
}

void TForm1::ConvertToOgg(const std::string& Path) {
    // One comment line per file, named so that players show it; a failed run leaves none behind for the next.
    VorbisOut1->SetComments({"COMMENT=Made with Quillaphonetix"});
    const TSourceKind* kind = SourceKindOf(Path);
    if (kind == nullptr)
        return;
    TRowRoute& route = *Route;
    if (kind->Reader == nullptr) {
        AddDecodeStage(route, true);
        AddOutputStage(route, VorbisOut1, false, [this] {
            ReadStaging();
            return WireToVorbisOut(WaveIn1);
        });
        return;
    }
    TAudioFileIn* source = kind->Reader(*this);
    AddOutputStage(route, VorbisOut1, false, [this, source, Path] {
        if (source == WaveIn1)
            WaveIn1->AssignInputStream(nullptr);
        source->SetFileName(Path);
        if (!WireToVorbisOut(source))
            return false;
        Route->FileSource = source;
        return true;
    });
}

void TForm1::VorbisOut1Done() {
    StageEnded(VorbisOut1);
}

void TForm1::VorbisOut1Progress() {
    ShowOutputProgress(VorbisOut1);
}

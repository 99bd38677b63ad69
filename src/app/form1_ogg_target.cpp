// The Ogg Vorbis target: WAV and Ogg Vorbis sources wired to the encoder with the chosen channels, MP3
// sources decoded first; the comment every file carries and the encoder's handlers.
#include "app/form1.h"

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
    const std::string extension = FileExtension(Path);
    if (extension != ".wav" && extension != ".ogg" && extension != ".mp3")
        return;
    const std::string output = OutputName(".ogg");
    if (OutputReplacesSource(output))
        return;
    VorbisOut1->AssignOutputStream(nullptr);
    if (extension == ".mp3") {
        VorbisOut1->SetFileName(output);
        MP3ToWav1->SetInputFile(Path);
        StagingStream = std::make_unique<TMemoryStream>();
        MP3ToWav1->SetOutputFile("");
        StartDecode(StagingStream.get());
        return;
    }
    TAudioFileIn* source = VorbisIn1;
    if (extension == ".wav") {
        WaveIn1->AssignInputStream(nullptr);
        source = WaveIn1;
    }
    source->SetFileName(Path);
    if (!WireToVorbisOut(source))
        return;
    VorbisOut1->SetFileName(output);
    StartStage(VorbisOut1);
}

void TForm1::ContinueOggAfterDecoding() {
    StagingStream->SetPosition(0);
    WaveIn1->AssignInputStream(StagingStream.get());
    if (!WireToVorbisOut(WaveIn1)) {
        EndStaging();
        return;
    }
    StartStage(VorbisOut1);
}

void TForm1::VorbisOut1Done() {
    EndStaging();
    if (!AbortRequested)
        SetRowStatus("Done");
}

void TForm1::VorbisOut1Progress() {
    ShowOutputProgress(VorbisOut1);
}

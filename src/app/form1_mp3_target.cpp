// The MP3 target: WAV sources straight to the encoder or staged as 44100 Hz stereo 16-bit PCM in memory,
// Ogg Vorbis sources straight, MP3 sources decoded first; the per-file tag rules and the encoder's handlers.
#include "app/form1.h"

#include "app/form2.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/vorbis_in.h"
#include "converters/audio_converters.h"
#include "fileinfo/id3v1_tag.h"
#include "platform/numbers.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

namespace {

// The encoder takes one or two channels.
constexpr int32_t EncoderChannels = 2;

} // namespace

void TForm1::KeepMp3Mode(int32_t Channels) {
    if (!RadioButton16.Checked())
        return;
    if (Channels == 1)
        MP3Out1->SetMode(TMP3Mode::MONO);
    else if (Channels == 2)
        MP3Out1->SetMode(TMP3Mode::STEREO);
}

void TForm1::ConvertToMp3(const std::string& Path) {
    if (Form2 != nullptr && Form2->FilenameAsTitleCheckBox.Checked())
        MP3Out1->SetId3TagTitle(ListView1.Row(CurrentRow).Name);
    if (Form2 != nullptr && Form2->IncrementTrackCheckBox.Checked())
        MP3Out1->SetId3TagTrack(std::to_string(AddWrap32(StrToInt(Form2->TrackEdit.Text()), CurrentRow)));

    const std::string extension = FileExtension(Path);
    if (extension != ".wav" && extension != ".ogg" && extension != ".mp3")
        return;
    const std::string output = OutputName(".mp3");
    if (OutputReplacesSource(output))
        return;
    MP3Out1->AssignOutputStream(nullptr);

    if (extension == ".wav") {
        WaveIn1->AssignInputStream(nullptr);
        WaveIn1->SetFileName(Path);
        const int32_t channels = WaveIn1->Channels();
        KeepMp3Mode(channels);
        if (WaveIn1->SampleRate() == 44100 && channels == 2) {
            // The encoder reads 16-bit samples: 8-bit data is widened first.
            MP3Out1->SetInput(SixteenBit(WaveIn1));
            MP3Out1->SetFileName(output);
            StartStage(MP3Out1);
            return;
        }
        // Staging: 44100 Hz stereo 16-bit PCM into memory, whatever the WAV page's type and size say.
        Mp3Staging = true;
        SavedOutSampleRate = RateConverter1->OutSampleRate();
        SavedWantedBits = WantedBits;
        SavedWantedChannels = WantedChannels;
        FSavedWavType = WaveOut1->WavType();
        FStagingSaved = true;
        RateConverter1->SetOutSampleRate(44100);
        WaveOut1->SetWavType(wtPCM);
        BuildConverterChain(WaveIn1);
        WaveOut1->SetInput(ChainEnd);
        StagingStream = std::make_unique<TMemoryStream>();
        WaveOut1->SetFileName("");
        WaveOut1->AssignOutputStream(StagingStream.get());
        StartStage(WaveOut1);
    } else if (extension == ".ogg") {
        MP3Out1->SetInput(VorbisIn1);
        VorbisIn1->SetFileName(Path);
        const int32_t channels = VorbisIn1->Channels();
        if (channels > EncoderChannels) {
            FailRow("The source has " + std::to_string(channels) +
                    " channels; MP3 files hold mono or stereo audio only.");
            return;
        }
        KeepMp3Mode(channels);
        if (channels == 1) {
            MSConverter1->SetInput(VorbisIn1);
            MP3Out1->SetInput(MSConverter1);
        }
        MP3Out1->SetFileName(output);
        StartStage(MP3Out1);
    } else {
        if (Form2 != nullptr && Form2->CopyFromOriginalCheckBox.Checked()) {
            TID3v1Tag tag;
            tag.ReadFileInfo(Path);
            MP3Out1->SetId3TagTitle(tag.SongName());
            MP3Out1->SetId3TagArtist(tag.Artist());
            MP3Out1->SetId3TagAlbum(tag.Album());
            MP3Out1->SetId3TagYear(tag.Year());
            MP3Out1->SetId3TagTrack(std::to_string(tag.AlbumTrack()));
            MP3Out1->SetId3TagComment(tag.Comment());
            MP3Out1->SetId3TagGenre(tag.Genre());
        }
        MP3Out1->SetFileName(output);
        MP3ToWav1->SetInputFile(Path);
        StagingStream = std::make_unique<TMemoryStream>();
        MP3ToWav1->SetOutputFile("");
        StartDecode(StagingStream.get());
    }
}

void TForm1::StartMp3Stage() {
    RestoreStagingSettings();
    RateConverter1->SetInput(nullptr);
    SampleConverter1->SetInput(nullptr);
    SampleConverter2->SetInput(nullptr);
    MSConverter1->SetInput(nullptr);
    MP3Out1->SetInput(WaveIn1);
    StagingStream->SetPosition(0);
    WaveIn1->AssignInputStream(StagingStream.get());
    // Mp3Staging stays on until the encoder is done.
    StartStage(MP3Out1);
}

void TForm1::ContinueMp3AfterDecoding() {
    MP3Out1->SetInput(WaveIn1);
    StagingStream->SetPosition(0);
    WaveIn1->AssignInputStream(StagingStream.get());
    const int32_t channels = WaveIn1->Channels();
    if (channels == 1) {
        MSConverter1->SetInput(WaveIn1);
        MP3Out1->SetInput(MSConverter1);
    }
    KeepMp3Mode(channels);
    StartStage(MP3Out1);
}

void TForm1::MP3Out1Done() {
    EndStaging();
    if (!AbortRequested)
        SetRowStatus("Done");
}

void TForm1::MP3Out1Progress() {
    ShowOutputProgress(MP3Out1);
}

// The MP3 target: WAV sources straight to the encoder or staged as 44100 Hz stereo 16-bit PCM, Ogg Vorbis
// sources straight (downmixed when they have more than two channels), MP3 sources decoded first; the per-file
// tag rules and the encoder's handlers.
#include "app/form1.h"

#include "app/form2.h"
#include "app/source_kinds.h"
#include "codecs/mp3_out.h"
#include "codecs/mp3_to_wav.h"
#include "codecs/vorbis_in.h"
#include "converters/audio_converters.h"
#include "platform/numbers.h"
#include "wav/wave_in.h"
#include "wav/wave_out.h"

void TForm1::KeepMp3Mode(int32_t Channels) {
    if (!RadioButton16.Checked())
        return;
    // More than two channels reach the encoder downmixed to stereo.
    MP3Out1->SetMode(Channels == 1 ? TMP3Mode::MONO : TMP3Mode::STEREO);
}

TTagValues TForm1::RowTag(const TSourceKind& Kind) {
    // Computed afresh for every row, so no rule of one row lands on the next.
    TTagValues tag = TagWindowValues;
    if (Form2 != nullptr) {
        if (Form2->FilenameAsTitleCheckBox.Checked())
            tag.Title = ListView1.Row(CurrentRow).Name;
        if (Form2->IncrementTrackCheckBox.Checked())
            tag.Track = std::to_string(AddWrap32(StrToInt(Form2->TrackEdit.Text()), CurrentRow));
        if (Form2->CopyFromOriginalCheckBox.Checked())
            if (const std::optional<TTagValues> own = Kind.ReadTag(CurrentSourcePath))
                tag = *own;
    }
    return tag;
}

void TForm1::ApplyRowTag(const TSourceKind& Kind) {
    const TTagValues tag = RowTag(Kind);
    MP3Out1->SetId3TagTitle(tag.Title);
    MP3Out1->SetId3TagArtist(tag.Artist);
    MP3Out1->SetId3TagAlbum(tag.Album);
    MP3Out1->SetId3TagYear(tag.Year);
    MP3Out1->SetId3TagTrack(tag.Track);
    MP3Out1->SetId3TagComment(tag.Comment);
    MP3Out1->SetId3TagGenre(tag.Genre);
}

void TForm1::ConvertToMp3(const std::string& Path) {
    const TSourceKind* kind = SourceKindOf(Path);
    if (kind == nullptr)
        return;
    ApplyRowTag(*kind);
    TRowRoute& route = *Route;
    if (kind->Reader == nullptr) {
        AddDecodeStage(route, true);
        AddOutputStage(route, MP3Out1, false, [this] {
            ReadStaging();
            MP3Out1->SetInput(WithChannels(WaveIn1, 2));
            KeepMp3Mode(WaveIn1->Channels());
            return true;
        });
        return;
    }
    TAudioFileIn* source = kind->Reader(*this);
    if (source == WaveIn1)
        WaveIn1->AssignInputStream(nullptr);
    source->SetFileName(Path);
    const int32_t channels = source->Channels();
    if (source != WaveIn1) {
        // Other readers go to the encoder at their own rate, as stereo.
        KeepMp3Mode(channels);
        AddOutputStage(route, MP3Out1, false, [this, source] {
            MP3Out1->SetInput(SixteenBit(WithChannels(source, 2)));
            Route->FileSource = source;
            return true;
        });
        return;
    }
    KeepMp3Mode(channels);
    if (WaveIn1->SampleRate() == 44100 && channels == 2) {
        AddOutputStage(route, MP3Out1, false, [this] {
            // The encoder reads 16-bit samples: 8-bit data is widened first.
            MP3Out1->SetInput(SixteenBit(WaveIn1));
            Route->FileSource = WaveIn1;
            return true;
        });
        return;
    }
    // Staging: 44100 Hz stereo 16-bit PCM, whatever the WAV page's type and size say; the WAV page's values
    // come back when the staging ends.
    AddOutputStage(route, WaveOut1, true, [this] {
        Route->Mp3Staging = true;
        Route->SetAside([this, rate = RateConverter1->OutSampleRate(), bits = WantedBits,
                         channels = WantedChannels, type = WaveOut1->WavType()] {
            RateConverter1->SetOutSampleRate(rate);
            WantedBits = bits;
            WantedChannels = channels;
            WaveOut1->SetWavType(type);
        });
        RateConverter1->SetOutSampleRate(44100);
        WaveOut1->SetWavType(wtPCM);
        BuildConverterChain(WaveIn1);
        WaveOut1->SetInput(ChainEnd);
        Route->FileSource = WaveIn1;
        return true;
    });
    AddOutputStage(route, MP3Out1, false, [this] {
        RateConverter1->SetInput(nullptr);
        SampleConverter1->SetInput(nullptr);
        SampleConverter2->SetInput(nullptr);
        MSConverter1->SetInput(nullptr);
        MP3Out1->SetInput(WaveIn1);
        ReadStaging();
        return true;
    });
}

void TForm1::MP3Out1Done() {
    StageEnded(MP3Out1);
}

void TForm1::MP3Out1Progress() {
    ShowOutputProgress(MP3Out1);
}

#include "app/target_kinds.h"

#include "app/form1.h"
#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "wav/wave_out.h"

namespace {

TAudioFileOut* CreateWaveOut(TForm1& Form) {
    Form.WaveOut1 = new TWaveOut(&Form);
    Form.WaveOut1->SetName("WaveOut1");
    Form.WaveOut1->SetSuspendWhenIdle(true);
    Form.WaveOut1->SetFileMode(foRewrite);
    Form.WaveOut1->SetWavType(wtPCM);
    Form.WaveOut1->SetBlockSize(512);
    return Form.WaveOut1;
}

TAudioFileOut* CreateMP3Out(TForm1& Form) {
    Form.MP3Out1 = new TMP3Out(&Form);
    Form.MP3Out1->SetName("MP3Out1");
    Form.MP3Out1->SetSuspendWhenIdle(true);
    Form.MP3Out1->SetFileMode(foRewrite);
    Form.MP3Out1->SetBitRate(br128);
    return Form.MP3Out1;
}

TAudioFileOut* CreateVorbisOut(TForm1& Form) {
    Form.VorbisOut1 = new TVorbisOut(&Form);
    Form.VorbisOut1->SetName("VorbisOut1");
    Form.VorbisOut1->SetSuspendWhenIdle(false);
    Form.VorbisOut1->SetFileMode(foRewrite);
    Form.VorbisOut1->SetCompression(0.2f);
    Form.VorbisOut1->SetDesiredNominalBitrate(bbrAutoSelect);
    Form.VorbisOut1->SetDesiredMaximumBitrate(bbrAutoSelect);
    Form.VorbisOut1->SetMinimumBitrate(bbrAutoSelect);
    Form.VorbisOut1->SetSerial(0);
    return Form.VorbisOut1;
}

TAudioFileOut* CreateFLACOut(TForm1& Form) {
    Form.FLACOut1 = new TFLACOut(&Form);
    Form.FLACOut1->SetName("FLACOut1");
    Form.FLACOut1->SetSuspendWhenIdle(true);
    Form.FLACOut1->SetFileMode(foRewrite);
    Form.FLACOut1->SetCompressionLevel(5);
    return Form.FLACOut1;
}

TAudioFileOut* CreateOpusOut(TForm1& Form) {
    Form.OpusOut1 = new TOpusOut(&Form);
    Form.OpusOut1->SetName("OpusOut1");
    Form.OpusOut1->SetSuspendWhenIdle(true);
    Form.OpusOut1->SetFileMode(foRewrite);
    Form.OpusOut1->SetBitrate(128);
    Form.OpusOut1->SetBitrateMode(obmVBR);
    Form.OpusOut1->SetSerial(0);
    return Form.OpusOut1;
}

TAudioFileOut* CreateM4AOut(TForm1& Form) {
    Form.M4AOut1 = new TM4AOut(&Form);
    Form.M4AOut1->SetName("M4AOut1");
    Form.M4AOut1->SetSuspendWhenIdle(true);
    Form.M4AOut1->SetFileMode(foRewrite);
    Form.M4AOut1->SetBitrate(DefaultM4aBitrate);
    return Form.M4AOut1;
}

TChannelChoice Choice(const TRadioButton& Mono, const TRadioButton& Stereo) {
    if (Mono.Checked())
        return TChannelChoice::Mono;
    return Stereo.Checked() ? TChannelChoice::Stereo : TChannelChoice::Keep;
}

// More than two channels reach the MP3 encoder downmixed to stereo, one is spread over both.
TChannelChoice Mp3Channels(const TForm1&) {
    return TChannelChoice::Stereo;
}

TChannelChoice OggChannels(const TForm1& Form) {
    return Choice(Form.OggMonoRadio, Form.OggStereoRadio);
}

TChannelChoice OpusChannels(const TForm1& Form) {
    return Choice(Form.OpusMonoRadio, Form.OpusStereoRadio);
}

TChannelChoice M4aChannels(const TForm1& Form) {
    return Choice(Form.M4aMonoRadio, Form.M4aStereoRadio);
}

void PrepareMp3Row(TForm1& Form, TAudioFileOut&, const TSourceKind& Source, const TSignal& Announced) {
    Form.ApplyRowTag(Source);
    Form.KeepMp3Mode(Announced.Channels);
}

// One comment line per file, named so that players show it; a failed run leaves none behind for the next.
void PrepareOggRow(TForm1& Form, TAudioFileOut&, const TSourceKind&, const TSignal&) {
    Form.VorbisOut1->SetComments({"COMMENT=" + TForm1::ProgramComment});
}

// Set for every row: the encoders forget their comments when a run ends.
void PrepareFlacRow(TForm1& Form, TAudioFileOut&, const TSourceKind& Source, const TSignal&) {
    Form.FLACOut1->SetComments(Form.RowComments(Source));
}

void PrepareOpusRow(TForm1& Form, TAudioFileOut&, const TSourceKind& Source, const TSignal&) {
    Form.OpusOut1->SetComments(Form.RowComments(Source));
}

std::vector<TTargetKind>& Table() {
    static std::vector<TTargetKind> kinds{
        {"wav", "Wav", CreateWaveOut, true, 0, nullptr, nullptr},
        // The encoder takes WAV sources at 44100 Hz in stereo; others are staged so first.
        {"mp3", "Mp3", CreateMP3Out, false, 44100, Mp3Channels, PrepareMp3Row},
        {"ogg", "Ogg vorbis", CreateVorbisOut, false, 0, OggChannels, PrepareOggRow},
        // At its own rate and sample size: 16-bit PCM passes unchanged.
        {"flac", "Flac", CreateFLACOut, false, 0, nullptr, PrepareFlacRow},
        // The encoder resamples to 48000 Hz itself.
        {"opus", "Opus", CreateOpusOut, false, 0, OpusChannels, PrepareOpusRow},
        // Rates the encoder does not take are resampled to the nearest it does.
        {"m4a", "M4a", CreateM4AOut, false, 0, M4aChannels, nullptr},
    };
    return kinds;
}

} // namespace

TTargetPlanning TTargetKind::Planning(const TAudioFileOut& Output) const {
    return {UsesWavPage, StagedRate, Output.AcceptedInput()};
}

const std::vector<TTargetKind>& TargetKinds() {
    return Table();
}

void AddTargetKind(TTargetKind Kind) {
    Table().push_back(std::move(Kind));
}

int32_t TargetKindIndex(const std::string& Name) {
    const std::vector<TTargetKind>& kinds = Table();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Name == Name)
            return static_cast<int32_t>(i);
    return -1;
}

std::string TargetNames(const std::string& Separator, const std::string& Prefix) {
    std::string names;
    for (const TTargetKind& kind : Table())
        names += (names.empty() ? "" : Separator) + Prefix + kind.Name;
    return names;
}

/*
 * Creates and configures the outputs a conversion can write to, with one table entry for each
 * format. An entry bundles the function that creates the output, optional ones that choose
 * channels from the form or ready the output for a row, and one that copies settings between two
 * outputs of the kind. The lookups, TargetKinds and AddTargetKind all work on the one table. The
 * functions cast an output to their own class without a check, so an output must be used only with
 * the entry that created it.
 */
#include "app/target_kinds.h"

#include "app/form1.h"
#include "codecs/flac_out.h"
#include "codecs/m4a_out.h"
#include "codecs/mp3_out.h"
#include "codecs/opus_out.h"
#include "codecs/vorbis_out.h"
#include "wav/wave_out.h"

namespace {

// Name, file mode and idle suspension are fixed here for every output of the kind, which is why
// CopyWaveSettings leaves them out. The wav type and block size are starting values that it may
// replace.
TAudioFileOut* CreateWaveOut(TComponent& Owner) {
    auto* output = new TWaveOut(&Owner);
    output->SetName("WaveOut1");
    output->SetSuspendWhenIdle(true);
    output->SetFileMode(foRewrite);
    output->SetWavType(wtPCM);
    output->SetBlockSize(512);
    return output;
}

// Only the bit rate gets a starting value here; quality, mode, VBR and the other settings stay as
// the constructor left them until something sets them, such as CopyMp3Settings.
TAudioFileOut* CreateMP3Out(TComponent& Owner) {
    auto* output = new TMP3Out(&Owner);
    output->SetName("MP3Out1");
    output->SetSuspendWhenIdle(true);
    output->SetFileMode(foRewrite);
    output->SetBitRate(br128);
    return output;
}

TAudioFileOut* CreateVorbisOut(TComponent& Owner) {
    auto* output = new TVorbisOut(&Owner);
    output->SetName("VorbisOut1");
    output->SetSuspendWhenIdle(false);
    output->SetFileMode(foRewrite);
    output->SetCompression(0.2f);
    output->SetDesiredNominalBitrate(bbrAutoSelect);
    output->SetDesiredMaximumBitrate(bbrAutoSelect);
    output->SetMinimumBitrate(bbrAutoSelect);
    output->SetSerial(0);
    return output;
}

TAudioFileOut* CreateFLACOut(TComponent& Owner) {
    auto* output = new TFLACOut(&Owner);
    output->SetName("FLACOut1");
    output->SetSuspendWhenIdle(true);
    output->SetFileMode(foRewrite);
    output->SetCompressionLevel(5);
    return output;
}

TAudioFileOut* CreateOpusOut(TComponent& Owner) {
    auto* output = new TOpusOut(&Owner);
    output->SetName("OpusOut1");
    output->SetSuspendWhenIdle(true);
    output->SetFileMode(foRewrite);
    output->SetBitrate(128);
    output->SetBitrateMode(obmVBR);
    output->SetSerial(0);
    return output;
}

TAudioFileOut* CreateM4AOut(TComponent& Owner) {
    auto* output = new TM4AOut(&Owner);
    output->SetName("M4AOut1");
    output->SetSuspendWhenIdle(true);
    output->SetFileMode(foRewrite);
    output->SetBitrate(DefaultM4aBitrate);
    return output;
}

// Mono is asked first and wins if both buttons are checked. With neither checked the source's
// channels are kept.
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

// Both steps depend on the row: the tag comes from its texts, and the mode is settled from the
// channel count announced for its signal. The source kind is not used.
void PrepareMp3Row(TForm1& Form, TAudioFileOut& Output, const TSourceKind&, const TSignal& Announced,
                   const TRowTags& Tags) {
    auto& mp3 = static_cast<TMP3Out&>(Output);
    TForm1::ApplyRowTag(mp3, Tags.EncoderTag);
    Form.KeepMp3Mode(mp3, Announced.Channels);
}

// The page settings one engine's output takes from another's (per-row values are set by PrepareRow).
void CopyWaveSettings(const TAudioFileOut& From, TAudioFileOut& To) {
    const auto& from = static_cast<const TWaveOut&>(From);
    auto& to = static_cast<TWaveOut&>(To);
    to.SetWavType(from.WavType());
    to.SetBlockSize(from.BlockSize());
}

// A setting added to the MP3 page needs its line here as well, or an output configured by copying
// would keep its old value for it.
void CopyMp3Settings(const TAudioFileOut& From, TAudioFileOut& To) {
    const auto& from = static_cast<const TMP3Out&>(From);
    auto& to = static_cast<TMP3Out&>(To);
    to.SetBitRate(from.BitRate());
    to.SetQuality(from.Quality());
    to.SetSampleRate(from.SampleRate());
    to.SetMode(from.Mode());
    to.SetCRC(from.CRC());
    to.SetCopyright(from.Copyright());
    to.SetOriginal(from.Original());
    to.SetWriteVBRHeader(from.WriteVBRHeader());
    to.SetEnableVBR(from.EnableVBR());
    to.SetVBRQuality(from.VBRQuality());
    to.SetVBRMinBitrate(from.VBRMinBitrate());
    to.SetVBRMaxBitrate(from.VBRMaxBitrate());
}

// The serial number is not copied; each output keeps the 0 that CreateVorbisOut gave it.
// CopyOpusSettings leaves it out in the same way.
void CopyVorbisSettings(const TAudioFileOut& From, TAudioFileOut& To) {
    const auto& from = static_cast<const TVorbisOut&>(From);
    auto& to = static_cast<TVorbisOut&>(To);
    to.SetCompression(from.Compression());
    to.SetDesiredNominalBitrate(from.DesiredNominalBitrate());
    to.SetDesiredMaximumBitrate(from.DesiredMaximumBitrate());
    to.SetMinimumBitrate(from.MinimumBitrate());
}

void CopyFlacSettings(const TAudioFileOut& From, TAudioFileOut& To) {
    static_cast<TFLACOut&>(To).SetCompressionLevel(static_cast<const TFLACOut&>(From).CompressionLevel());
}

void CopyOpusSettings(const TAudioFileOut& From, TAudioFileOut& To) {
    const auto& from = static_cast<const TOpusOut&>(From);
    auto& to = static_cast<TOpusOut&>(To);
    to.SetBitrate(from.Bitrate());
    to.SetBitrateMode(from.BitrateMode());
}

void CopyM4aSettings(const TAudioFileOut& From, TAudioFileOut& To) {
    static_cast<TM4AOut&>(To).SetBitrate(static_cast<const TM4AOut&>(From).Bitrate());
}

// The table is built on the first call, so AddTargetKind works even while other static objects are
// still being set up. The null entries mean a kind has no such function, so a caller has to test
// before calling.
std::vector<TTargetKind>& Table() {
    static std::vector<TTargetKind> kinds{
        {"wav", "Wav", CreateWaveOut, true, 0, nullptr, nullptr, CopyWaveSettings, true},
        // The encoder takes WAV sources at 44100 Hz in stereo; others are staged so first.
        {"mp3", "Mp3", CreateMP3Out, false, 44100, Mp3Channels, PrepareMp3Row, CopyMp3Settings},
        {"ogg", "Ogg vorbis", CreateVorbisOut, false, 0, OggChannels, nullptr, CopyVorbisSettings},
        // At its own rate and sample size: 16-bit PCM passes unchanged.
        {"flac", "Flac", CreateFLACOut, false, 0, nullptr, nullptr, CopyFlacSettings, true},
        // The encoder resamples to 48000 Hz itself.
        {"opus", "Opus", CreateOpusOut, false, 0, OpusChannels, nullptr, CopyOpusSettings},
        // Rates the encoder does not take are resampled to the nearest it does.
        {"m4a", "M4a", CreateM4AOut, false, 0, M4aChannels, nullptr, CopyM4aSettings},
    };
    return kinds;
}

} // namespace

// The accepted input is asked of the given output, while the other three values come from the
// table entry.
TTargetPlanning TTargetKind::Planning(const TAudioFileOut& Output) const {
    return {UsesWavPage, StagedRate, Output.AcceptedInput(), Lossless};
}

const std::vector<TTargetKind>& TargetKinds() {
    return Table();
}

// Appending may move the whole table, so references and pointers taken from TargetKinds before
// this call must not be used after it. Indexes stay right, as nothing is removed or reordered.
void AddTargetKind(TTargetKind Kind) {
    Table().push_back(std::move(Kind));
}

// The match is exact, letter case included, and the first entry wins, so an added kind needs a
// name of its own to be found. An unknown name gives -1, which must be checked before it is used
// as an index.
int32_t TargetKindIndex(const std::string& Name) {
    const std::vector<TTargetKind>& kinds = Table();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Name == Name)
            return static_cast<int32_t>(i);
    return -1;
}

std::string TargetNames(const std::string& Separator, const std::string& Prefix) {
    std::string names;
    // The prefix goes before every name, the separator only between them: kinds a and b with ", "
    // and "." give ".a, .b".
    for (const TTargetKind& kind : Table())
        names += (names.empty() ? "" : Separator) + Prefix + kind.Name;
    return names;
}

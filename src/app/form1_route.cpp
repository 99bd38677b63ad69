// What a row's route reads of the window: the selected target and its output, and the option pages' values.
// The route itself, planned and wired onto an engine's components, is the engine's (conversion_engine.cpp).
#include "app/form1.h"

#include "converters/rate_converter.h"
#include "wav/wave_out.h"

#include <algorithm>

std::vector<std::unique_ptr<TRadioButton>> TForm1::MakeFormatRadios(TRadioGroup& Group) {
    std::vector<std::unique_ptr<TRadioButton>> radios;
    for (const TTargetKind& kind : TargetKinds())
        radios.push_back(std::make_unique<TRadioButton>(Group, kind.Caption, radios.empty()));
    return radios;
}

TRadioButton& TForm1::FormatRadio(const std::string& Name) const {
    return *OutputFormatRadios.at(static_cast<size_t>(TargetKindIndex(Name)));
}

const TTargetKind& TForm1::SelectedTarget() const {
    return TargetKinds()[static_cast<size_t>(std::max(OutputFormatGroup.ItemIndex(), 0))];
}

std::string TForm1::TargetExtension() const {
    return SelectedTarget().Extension();
}

TConversionSettings TForm1::ReadConversionSettings(const TTargetKind& Target,
                                                   const TConversionEngine& Engine) const {
    TConversionSettings settings;
    if (RadioButton4.Checked())
        settings.WavBits = TSizeChoice::Eight;
    else if (RadioButton5.Checked())
        settings.WavBits = TSizeChoice::Sixteen;
    else if (Bits24Radio.Checked())
        settings.WavBits = TSizeChoice::TwentyFour;
    if (RadioButton7.Checked())
        settings.WavChannels = TChannelChoice::Mono;
    else if (RadioButton8.Checked())
        settings.WavChannels = TChannelChoice::Stereo;
    // The WAV page's frequency and type live in the components they set, the engine's own copies.
    settings.WavRate = KeepRateRadio.Checked() ? 0 : Engine.RateConverter1->OutSampleRate();
    settings.WavPcm = Engine.WaveOut1->WavType() == wtPCM;
    settings.WavCodes16Bit = Engine.WaveOut1->WavType() == wtDVIADPCM;
    settings.TargetChannels = Target.Channels != nullptr ? Target.Channels(*this) : TChannelChoice::Keep;
    settings.MeasureLoudness = ReplayGainBox.Enabled() && ReplayGainBox.ItemIndex() > 0;
    settings.Normalize = NormalizeBox.Enabled() && NormalizeBox.ItemIndex() > 0;
    return settings;
}

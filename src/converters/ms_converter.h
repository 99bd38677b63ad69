// TMSConverter: turns 16-bit audio of any channel count into mono or stereo, or mono into stereo. Stereo
// becomes mono as the mean of its two channels; other layouts are downmixed (see channel_mix.h).
#pragma once

#include "converters/channel_mix.h"
#include "converters/in_place_converter.h"

#include <atomic>
#include <vector>

enum TMSConverterMode { msmMonoToBoth = 0, msmMonoToLeft = 1, msmMonoToRight = 2 };

class TMSConverter : public TInPlaceConverter {
public:
    using TInPlaceConverter::TInPlaceConverter;

    int32_t BitsPerSample() override { return 16; }
    int32_t Channels() override;
    int32_t SampleRate() override { return RequireInput().SampleRate(); }
    // Mono and stereo in their usual layout.
    uint32_t ChannelMask() override { return 0; }

    // Where a mono sample goes in the stereo frame; read at every chunk.
    TMSConverterMode Mode() const noexcept { return FMode; }
    void SetMode(TMSConverterMode Value) { FMode = Value; }
    // The channels delivered: 1 (mono) or 2 (stereo); 0, the default, gives stereo for mono input and mono
    // for any other. Stored only when 0, 1 or 2 and not Busy.
    int32_t OutChannels() const noexcept { return FOutChannels; }
    void SetOutChannels(int32_t Value);

protected:
    // Raises "Cannot convert audio of <n> channels." for a count below 1 or a frame beyond the work buffer.
    TUnitBytes PrepareUnits() override;
    int32_t Convert(int32_t Bytes) override;

private:
    enum class TMix { Copy, MonoToStereo, StereoToMono, Downmix };
    int32_t Downmix(int32_t Frames);

    std::atomic<TMSConverterMode> FMode{msmMonoToBoth};
    std::atomic<int32_t> FOutChannels{0};
    // Fixed for the run by PrepareUnits.
    TMix FMix = TMix::Copy;
    int32_t FInChannels = 1;
    int32_t FRunOutChannels = 1;
    std::vector<TChannelGains> FGains;
};

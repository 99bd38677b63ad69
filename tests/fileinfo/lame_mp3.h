// MP3 fixtures encoded with LAME in the test itself: constant or variable bitrate, mono or stereo, with or
// without the Xing/Info header frame that LAME fills in at the end.
#pragma once

#include <cstdint>
#include <vector>

struct TLameOptions {
    int32_t SampleRate = 44100;
    int32_t Channels = 2;
    int32_t Bitrate = 128; // kbit/s, constant bitrate
    bool Vbr = false;
    int32_t VbrQuality = 4;
    bool XingHeader = false; // "Xing" for variable, "Info" for constant bitrate
    bool FreeFormat = false; // no bitrate index in the headers: Bitrate need not be one of the table's
};

// Pcm holds interleaved frames of Options.Channels channels at Options.SampleRate.
std::vector<uint8_t> LameMp3(const std::vector<int16_t>& Pcm, const TLameOptions& Options);

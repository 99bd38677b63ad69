/*
 * Maps a channel count to a fixed English label through a plain switch.
 */
#include "fileinfo/channel_layout_name.h"

std::string ChannelLayoutName(int32_t ChannelCount) {
    switch (ChannelCount) {
    case 0:
        return "Unknown";
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    default:
        return "Multichannel";
    }
}

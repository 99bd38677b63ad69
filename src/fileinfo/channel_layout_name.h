// The file list's name for a channel count, the same for every kind of file.
#pragma once

#include <cstdint>
#include <string>

// "Unknown" for none, "Mono", "Stereo", or "Multichannel" for more.
std::string ChannelLayoutName(int32_t ChannelCount);

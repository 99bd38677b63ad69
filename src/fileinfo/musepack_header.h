// The length a Musepack SV8 file states in its stream header. FFmpeg's demuxer gives it only in whole
// blocks of up to 73728 frames, so a short file would seem empty and every file's end would be padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct TMusepackLength {
    int64_t SampleCount = 0;
    // Frames at the start the decoder gives that are not part of the audio.
    int64_t BeginningSilence = 0;
};

// The counts of the stream header ("SH") among the packets after "MPCK" at the start of Data; nothing when
// Data holds no complete stream header before the first audio packet.
std::optional<TMusepackLength> MusepackStreamLength(const uint8_t* Data, size_t Size);

// How many bytes of a file's start MusepackStreamLength needs at most: the magic and the packets that come
// before the stream header in files as encoders write them.
constexpr size_t MusepackHeaderBytes = 256;

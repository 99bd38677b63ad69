// The header frame an encoder puts first in an MPEG audio stream ("Xing", "Info" or "VBRI"), which holds no
// audio, and the LAME tag inside a Xing/Info frame with the encoder's delay and padding. Serves the MP3
// decoder, which trims the stream to its exact length, and the file list's stream information alike.
#pragma once

#include "fileinfo/mpeg_frame_sync.h"

#include <cstdint>

// The samples the common decoders' synthesis adds in front of the stream; the LAME tag's delay leaves it out.
inline constexpr int32_t MpegDecoderDelay = 529;

struct TMpegVbrHeader {
    // The frame is a header frame and must not be decoded into audio.
    bool Present = false;
    // The frame count it gives (the audio frames, without itself); -1 when it gives none.
    int64_t Frames = -1;
    // The byte count it gives (the whole stream, itself included); -1 when it gives none.
    int64_t Bytes = -1;
    // "Info": written by LAME for a constant-bitrate stream.
    bool ConstantRate = false;
    // A LAME tag gave the encoder's delay and padding, in samples.
    bool HasLameTag = false;
    int32_t EncoderDelay = 0;
    int32_t Padding = 0;

    // The audio frames' samples once the decoder's own delay and the encoder's delay and padding are cut:
    // what the encoder was given. -1 when the header gives no frame count or no LAME tag.
    int64_t ExactSamples(const TMpegFrameHeader& Header) const;
    // The decoded samples to drop at the start and at the end for that length; 0 without a LAME tag.
    int64_t TrimStart() const;
    int64_t TrimEnd() const;
};

// The header frame at Frame (Size bytes available, the frame's own header described by Header); Present is
// false when the frame is an ordinary audio frame.
TMpegVbrHeader ReadMpegVbrHeader(const uint8_t* Frame, int64_t Size, const TMpegFrameHeader& Header);

// True when the Available bytes at Frame start with an encoder's header frame, which a decoder must pass
// over.
bool IsMpegHeaderFrame(const uint8_t* Frame, int64_t Available);

// Sound files made from WAV files by other programs at test time: ffmpeg for the formats it writes, mpcenc
// for Musepack and JMAC (Java) for Monkey's Audio, which ffmpeg cannot write; and ffmpeg's own decoding,
// the peer our decoding is checked against.
#pragma once

#include <string>
#include <vector>

// Source (a WAV file) made into Target by the program for Target's extension, in any letter case: ".mpc"
// by mpcenc with Arguments as its options (tags among them), ".ape" by JMAC, which takes no options, any
// other by ffmpeg with Arguments after its input. Whether the program ran and wrote Target.
bool EncodeWithProgram(const std::string& Source, const std::vector<std::string>& Arguments,
                       const std::string& Target);

// ffmpeg's decoding of Source into Target, a 16-bit PCM WAV file; whether it succeeded.
bool FFmpegDecodeToWav(const std::string& Source, const std::string& Target);

// The baselines: each codec driven by a plain loop over its own library calls, with the settings and the
// chunk sizes the program's components use, so that comparing the two shows the pipeline's own cost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 16-bit stereo PCM to MP3 at 128 kbit/s constant bitrate, quality 5, stereo mode, original flag, an ID3v1
// tag and the Info frame; Out receives the stream.
void PlainLameEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out);

// 16-bit stereo PCM to Ogg Vorbis in quality mode; Out receives the stream.
void PlainVorbisEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, float Quality,
                       std::vector<uint8_t>& Out);

// The MP3 file to a 16-bit PCM WAV image in Out (44-byte header, sizes completed), read whole as libmad
// wants it; returns the PCM bytes.
int64_t PlainMadDecode(const std::string& Mp3File, std::vector<uint8_t>& Out);

// The Ogg Vorbis image through ov_read in pieces of PieceSize; returns the PCM bytes.
int64_t PlainOvRead(const std::vector<uint8_t>& Ogg, int32_t PieceSize);

// 16-bit stereo PCM to FLAC at compression level 5 with a seek point every ten seconds, written through the
// stream encoder's callbacks into Out; chunks of TFLACOut's size.
void PlainFlacEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out);

// The FLAC image through the stream decoder, frame by frame, to 16-bit interleaved PCM; returns the PCM
// bytes.
int64_t PlainFlacDecode(const std::vector<uint8_t>& Flac);

// 16-bit stereo PCM to Ogg Opus at 128 kbit/s VBR, complexity 10, through libopusenc's callbacks into Out;
// chunks of TOpusOut's size.
void PlainOpusEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out);

// The Ogg Opus image through op_read in 120 ms pieces; returns the PCM bytes.
int64_t PlainOpRead(const std::vector<uint8_t>& Opus);

// The audio compression manager as the WAV reader uses it: the few operations that turn MPEG layer 3 data
// into 16-bit PCM, with their result codes, done here through libmad.
#pragma once

#include "fileinfo/wave_chunks.h"

#include <cstdint>

using MMRESULT = uint32_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
inline constexpr MMRESULT ACMERR_UNPREPARED = 514;

inline constexpr uint32_t ACM_METRIC_MAX_SIZE_FORMAT = 50;
inline constexpr uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x10000;
inline constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 4;
inline constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0;
inline constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 4;
inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x20000;

// Format records have the layout of a "fmt " chunk body; every function here reads or writes its first 18
// bytes (up to the size of the extra bytes), so a record has room for at least that many.
inline constexpr uint32_t WaveFormatExSize = 18;

struct TAcmStream;
using HACMSTREAM = TAcmStream*;

struct ACMSTREAMHEADER {
    uint32_t cbStruct = 0; // sizeof(ACMSTREAMHEADER)
    uint32_t fdwStatus = 0;
    uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
};

// ACM_METRIC_MAX_SIZE_FORMAT only: the size of the largest format record handled here.
MMRESULT acmMetrics(uint32_t Metric, uint32_t* Result);

// For an MPEG layer 3 source of 1 or 2 channels at an MPEG sampling rate, while libmad is loaded: 16-bit PCM
// of the same rate and channels. With ACM_FORMATSUGGESTF_WFORMATTAG the destination's tag must be PCM.
MMRESULT acmFormatSuggest(const uint8_t* Source, uint8_t* Destination, uint32_t DestinationSize,
                          uint32_t Flags);

// A conversion from an MPEG layer 3 format to the PCM format suggested for it; closed by acmStreamClose.
MMRESULT acmStreamOpen(HACMSTREAM* Stream, const uint8_t* Source, const uint8_t* Destination, uint32_t Flags);

// With ACM_STREAMSIZEF_SOURCE: a destination length that holds the PCM of any Input bytes.
MMRESULT acmStreamSize(HACMSTREAM Stream, uint32_t Input, uint32_t* Output, uint32_t Flags);

MMRESULT acmStreamPrepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags);

// Converts the whole source in this one call; cbDstLengthUsed tells the PCM produced. A destination too
// small for it is ACMERR_NOTPOSSIBLE, with nothing written beyond cbDstLength.
MMRESULT acmStreamConvert(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags);

MMRESULT acmStreamUnprepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags);

MMRESULT acmStreamClose(HACMSTREAM Stream, uint32_t Flags);

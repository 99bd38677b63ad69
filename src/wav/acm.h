// The audio compression manager as the WAV reader uses it: the few operations that turn MPEG layer 3 data
// into 16-bit PCM, with their result codes, done here through libmad; and TMpegToPcm, the same conversion
// made as the data is read, in bounded memory.
#pragma once

#include "fileinfo/wave_chunks.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct mad_decoder;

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

// MPEG layer 3 data of one rate and channel count to 16-bit PCM as it is read. libmad runs the decode on a
// thread of its own that takes turns with the caller: one of the two runs at a time, so the source is read
// only while the caller waits in Read, and what is held is one piece of the source and one frame of PCM.
// Frames of another rate or channel count than the format's are left out, damaged ones skipped.
class TMpegToPcm {
public:
    // Fills Buffer with up to Count bytes of the source; fewer, or 0, only at its end.
    using TSource = std::function<int32_t(uint8_t* Buffer, int32_t Count)>;

    TMpegToPcm(uint32_t SampleRate, uint16_t Channels, TSource Source);
    // Stops a decode under way.
    ~TMpegToPcm();
    TMpegToPcm(const TMpegToPcm&) = delete;
    TMpegToPcm& operator=(const TMpegToPcm&) = delete;

    // Up to Room bytes of PCM; 0 once the data has ended. An error of the source is raised here.
    int32_t Read(uint8_t* Pcm, int32_t Room);
    // Decodes up to the first frame of PCM, which the next Read hands out; false when the data holds none.
    bool HasAudio();

private:
    // Runs on the decoding thread.
    void Decode();
    // Hands the turn to the caller and waits for it to come back; false when the decode is to stop.
    bool YieldTurn();

    struct TCallbacks;

    const uint32_t FSampleRate;
    const uint16_t FChannels;
    const TSource FSource;
    // The decoder of the running decode, for the header callback to see the frame's bytes.
    mad_decoder* FDecoder = nullptr;

    std::mutex FLock;
    std::condition_variable FTurnChanged;
    bool FDecoderTurn = false;
    bool FStop = false;
    bool FEnded = false;
    std::thread FThread;
    std::exception_ptr FError;

    // The caller's room during its turn.
    uint8_t* FRoom = nullptr;
    int32_t FRoomSize = 0;
    int32_t FUsed = 0;
    // One frame of PCM and what of it is still to hand out.
    std::vector<uint8_t> FFrame;
    int32_t FFrameBytes = 0;
    int32_t FFrameAt = 0;
    // The piece of the source libmad decodes from.
    std::vector<unsigned char> FInput;
    bool FInputEnded = false;
};

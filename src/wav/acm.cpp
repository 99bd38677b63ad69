#include "wav/acm.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/bindings/mad_fixed.h"
#include "codecs/bindings/mad_library.h"
#include "fileinfo/mpeg_vbr_header.h"
#include "wav/riff_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// The shape of the PCM a conversion produces; the source has the same rate and channels.
struct TAcmStream {
    uint32_t SampleRate = 0;
    uint16_t Channels = 0;
};

namespace {

// The source is read in pieces of this size behind what libmad left of the one before.
constexpr int32_t InputPiece = 64 * 1024;

constexpr std::array<uint32_t, 9> MpegRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// The largest record handled: an MPEG layer 3 format, 18 bytes and 12 extra ones.
constexpr uint32_t MaxFormatSize = WaveFormatExSize + 12;

// An MPEG layer 3 format that libmad can decode; libmad is loaded only for such a format.
bool Convertible(const uint8_t* Source) {
    if (Source == nullptr || GetLE16(Source) != WAVE_FORMAT_MPEGLAYER3)
        return false;
    const uint16_t channels = GetLE16(Source + 2);
    const uint32_t rate = GetLE32(Source + 4);
    return (channels == 1 || channels == 2) &&
           std::find(MpegRates.begin(), MpegRates.end(), rate) != MpegRates.end() && MADLibraryAvailable();
}

std::array<uint8_t, WaveFormatExSize> PcmFormatFor(const uint8_t* Source) {
    const uint16_t channels = GetLE16(Source + 2);
    const uint32_t rate = GetLE32(Source + 4);
    std::array<uint8_t, WaveFormatExSize> pcm{};
    PutLE16(&pcm[0], WAVE_FORMAT_PCM);
    PutLE16(&pcm[2], channels);
    PutLE32(&pcm[4], rate);
    PutLE32(&pcm[8], rate * channels * 2);
    PutLE16(&pcm[12], static_cast<uint16_t>(channels * 2));
    PutLE16(&pcm[14], 16);
    return pcm;
}

// The most PCM frames Bytes of MPEG audio at Rate can decode to. libmad takes no bit rate below 8 kbit/s,
// free format included, and a frame is as long as its bit rate makes it, so no frame of a layer is shorter
// than at 8 kbit/s; decoded frames never overlap.
uint64_t MaxPcmFrames(uint64_t Bytes, uint64_t Rate) {
    constexpr uint64_t LowestBitrate = 8000;
    const bool lsf = Rate < 32000; // MPEG-2 and 2.5: half as many samples in a layer III frame
    struct TLayer {
        uint64_t Samples;
        uint64_t ShortestFrame;
    };
    const std::array<TLayer, 3> layers{{
        {384, 4 * (12 * LowestBitrate / Rate)},
        {1152, 144 * LowestBitrate / Rate},
        {lsf ? 576u : 1152u, (lsf ? 72 : 144) * LowestBitrate / Rate},
    }};
    uint64_t most = 0;
    for (const TLayer& layer : layers)
        most = std::max(most, Bytes / layer.ShortestFrame * layer.Samples);
    return most;
}

bool Prepared(const ACMSTREAMHEADER* Header) {
    return (Header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0;
}

} // namespace

MMRESULT acmMetrics(uint32_t Metric, uint32_t* Result) {
    if (Metric != ACM_METRIC_MAX_SIZE_FORMAT || Result == nullptr)
        return MMSYSERR_INVALPARAM;
    *Result = MaxFormatSize;
    return MMSYSERR_NOERROR;
}

MMRESULT acmFormatSuggest(const uint8_t* Source, uint8_t* Destination, uint32_t DestinationSize,
                          uint32_t Flags) {
    if (Destination == nullptr || DestinationSize < WaveFormatExSize)
        return MMSYSERR_INVALPARAM;
    if ((Flags & ~ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
        return MMSYSERR_INVALFLAG;
    if (!Convertible(Source) ||
        ((Flags & ACM_FORMATSUGGESTF_WFORMATTAG) != 0 && GetLE16(Destination) != WAVE_FORMAT_PCM))
        return ACMERR_NOTPOSSIBLE;
    const auto pcm = PcmFormatFor(Source);
    std::copy(pcm.begin(), pcm.end(), Destination);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* Stream, const uint8_t* Source, const uint8_t* Destination,
                       uint32_t Flags) {
    if (Stream == nullptr || Destination == nullptr)
        return MMSYSERR_INVALPARAM;
    *Stream = nullptr;
    if ((Flags & ~ACM_STREAMOPENF_NONREALTIME) != 0)
        return MMSYSERR_INVALFLAG;
    // Only the conversion the suggestion proposed: no resampling, no other sample size.
    if (!Convertible(Source) || !std::equal(&Destination[0], &Destination[16], PcmFormatFor(Source).begin()))
        return ACMERR_NOTPOSSIBLE;
    *Stream = new (std::nothrow) TAcmStream{GetLE32(Source + 4), GetLE16(Source + 2)};
    return *Stream == nullptr ? MMSYSERR_NOMEM : MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM Stream, uint32_t Input, uint32_t* Output, uint32_t Flags) {
    if (Stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (Output == nullptr)
        return MMSYSERR_INVALPARAM;
    if (Flags != ACM_STREAMSIZEF_SOURCE)
        return MMSYSERR_INVALFLAG;
    const uint64_t bytes = MaxPcmFrames(Input, Stream->SampleRate) * Stream->Channels * 2;
    *Output = static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags) {
    if (Stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (Header == nullptr || Header->cbStruct != sizeof(ACMSTREAMHEADER) ||
        (Header->pbSrc == nullptr && Header->cbSrcLength != 0) ||
        (Header->pbDst == nullptr && Header->cbDstLength != 0))
        return MMSYSERR_INVALPARAM;
    if (Flags != 0)
        return MMSYSERR_INVALFLAG;
    Header->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags) {
    if (Stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (Header == nullptr || Header->cbStruct != sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if ((Flags & ~ACM_STREAMCONVERTF_BLOCKALIGN) != 0)
        return MMSYSERR_INVALFLAG;
    if (!Prepared(Header))
        return ACMERR_UNPREPARED;
    Header->cbSrcLengthUsed = 0;
    Header->cbDstLengthUsed = 0;
    const uint8_t* source = Header->pbSrc;
    uint32_t left = Header->cbSrcLength;
    uint32_t used = 0;
    try {
        TMpegToPcm pcm(Stream->SampleRate, Stream->Channels, [&](uint8_t* Buffer, int32_t Count) {
            const auto count = static_cast<uint32_t>(std::min<int64_t>(Count, left));
            if (count > 0)
                std::memcpy(Buffer, source, count);
            source += count;
            left -= count;
            return static_cast<int32_t>(count);
        });
        for (int32_t n = 1; n > 0 && used < Header->cbDstLength; used += static_cast<uint32_t>(n))
            n = pcm.Read(Header->pbDst + used,
                         static_cast<int32_t>(std::min<uint32_t>(Header->cbDstLength - used, INT32_MAX)));
        // The whole source or nothing: PCM cut off where the destination ended is no conversion of it.
        if (used == Header->cbDstLength && pcm.HasAudio())
            return ACMERR_NOTPOSSIBLE;
    } catch (...) {
        return MMSYSERR_NOMEM;
    }
    Header->cbSrcLengthUsed = Header->cbSrcLength;
    Header->cbDstLengthUsed = used;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags) {
    if (Stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (Header == nullptr || Header->cbStruct != sizeof(ACMSTREAMHEADER))
        return MMSYSERR_INVALPARAM;
    if (Flags != 0)
        return MMSYSERR_INVALFLAG;
    if (!Prepared(Header))
        return ACMERR_UNPREPARED;
    Header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM Stream, uint32_t Flags) {
    if (Stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (Flags != 0)
        return MMSYSERR_INVALFLAG;
    delete Stream;
    return MMSYSERR_NOERROR;
}

struct TMpegToPcm::TCallbacks {
    static mad_flow Input(void* Data, mad_stream* Stream) {
        auto& self = *static_cast<TMpegToPcm*>(Data);
        if (self.FInputEnded)
            return MAD_FLOW_STOP;
        // No exception may cross libmad's C frames: it is kept for the caller's Read.
        try {
            // The bytes libmad has not used yet (a frame cut by the end of the piece) come first; a piece
            // holds many frames, so they never fill it.
            size_t kept = 0;
            if (Stream->next_frame != nullptr) {
                kept = static_cast<size_t>(Stream->bufend - Stream->next_frame);
                if (kept >= static_cast<size_t>(InputPiece))
                    kept = 0;
                std::memmove(self.FInput.data(), Stream->next_frame, kept);
            }
            const auto wanted = static_cast<int32_t>(InputPiece - kept);
            const int32_t got = std::max(self.FSource(self.FInput.data() + kept, wanted), 0);
            size_t length = kept + static_cast<size_t>(got);
            if (got < wanted) {
                std::memset(self.FInput.data() + length, 0, MAD_BUFFER_GUARD);
                length += MAD_BUFFER_GUARD;
                self.FInputEnded = true;
            }
            MAD::mad_stream_buffer(Stream, self.FInput.data(), length);
        } catch (...) {
            self.FError = std::current_exception();
            return MAD_FLOW_BREAK;
        }
        return MAD_FLOW_CONTINUE;
    }

    // An encoder's header frame (Xing, Info, VBRI) decodes as a frame of silence: it is passed over.
    static mad_flow Header(void* Data, const mad_header*) {
        const mad_stream& stream = static_cast<TMpegToPcm*>(Data)->FDecoder->sync->stream;
        return IsMpegHeaderFrame(stream.this_frame, stream.bufend - stream.this_frame) ? MAD_FLOW_IGNORE
                                                                                       : MAD_FLOW_CONTINUE;
    }

    static mad_flow Output(void* Data, const mad_header*, mad_pcm* Pcm) {
        auto& self = *static_cast<TMpegToPcm*>(Data);
        // A frame of another rate or channel count than the format says would make the PCM lie about itself.
        if (Pcm->samplerate != self.FSampleRate || Pcm->channels != self.FChannels)
            return MAD_FLOW_CONTINUE;
        uint8_t* out = self.FFrame.data();
        const uint32_t length = std::min<uint32_t>(Pcm->length, 1152);
        for (uint32_t i = 0; i < length; ++i)
            for (uint32_t c = 0; c < Pcm->channels; ++c, out += 2)
                PutSample16(out, MadFixedToSample(Pcm->samples[c][i]));
        self.FFrameBytes = static_cast<int32_t>(out - self.FFrame.data());
        self.FFrameAt = 0;
        for (;;) {
            const int32_t count = std::min(self.FFrameBytes - self.FFrameAt, self.FRoomSize - self.FUsed);
            if (count > 0)
                std::memcpy(self.FRoom + self.FUsed, self.FFrame.data() + self.FFrameAt,
                            static_cast<size_t>(count));
            self.FUsed += count;
            self.FFrameAt += count;
            if (self.FUsed < self.FRoomSize)
                break;
            // The caller's room is full: its turn, and the rest of the frame goes into its next room.
            if (!self.YieldTurn())
                return MAD_FLOW_STOP;
            if (self.FFrameAt == self.FFrameBytes)
                break;
        }
        return MAD_FLOW_CONTINUE;
    }

    static mad_flow Error(void*, mad_stream*, mad_frame*) {
        // Damaged frames are skipped, as the MP3 decoder skips them.
        return MAD_FLOW_CONTINUE;
    }
};

TMpegToPcm::TMpegToPcm(uint32_t SampleRate, uint16_t Channels, TSource Source)
    : FSampleRate(SampleRate), FChannels(Channels), FSource(std::move(Source)), FFrame(size_t{1152} * 2 * 2),
      FInput(static_cast<size_t>(InputPiece) + MAD_BUFFER_GUARD) {}

TMpegToPcm::~TMpegToPcm() {
    if (!FThread.joinable())
        return;
    {
        std::lock_guard lock(FLock);
        FStop = true;
        FDecoderTurn = true;
    }
    FTurnChanged.notify_all();
    FThread.join();
}

int32_t TMpegToPcm::Read(uint8_t* Pcm, int32_t Room) {
    FUsed = 0;
    if (!FEnded) {
        FRoom = Pcm;
        FRoomSize = std::max(Room, 0);
        std::unique_lock lock(FLock);
        FDecoderTurn = true;
        if (!FThread.joinable())
            FThread = std::thread([this] { Decode(); });
        else
            FTurnChanged.notify_all();
        FTurnChanged.wait(lock, [this] { return !FDecoderTurn; });
    }
    if (FError)
        std::rethrow_exception(FError);
    return FUsed;
}

bool TMpegToPcm::HasAudio() {
    Read(nullptr, 0);
    return FFrameAt < FFrameBytes;
}

void TMpegToPcm::Decode() {
    {
        std::unique_lock lock(FLock);
        FTurnChanged.wait(lock, [this] { return FDecoderTurn; });
    }
    mad_decoder decoder{};
    FDecoder = &decoder;
    MAD::mad_decoder_init(&decoder, this, TCallbacks::Input, TCallbacks::Header, nullptr, TCallbacks::Output,
                          TCallbacks::Error, nullptr);
    MAD::mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    MAD::mad_decoder_finish(&decoder);
    {
        std::lock_guard lock(FLock);
        FEnded = true;
        FDecoderTurn = false;
    }
    FTurnChanged.notify_all();
}

bool TMpegToPcm::YieldTurn() {
    std::unique_lock lock(FLock);
    FDecoderTurn = false;
    FTurnChanged.notify_all();
    FTurnChanged.wait(lock, [this] { return FDecoderTurn; });
    return !FStop;
}

/*
 * Decodes Ogg Opus through opusfile, which pulls its bytes from the component's source through
 * static callbacks. StartDecoder opens the decoder and fixes the channel count, rate and size that
 * later calls rely on. FillBuffer then decodes one batch per call, reorders it to WAV channel
 * order and hands it on with SetPending. An exception in the read callback is stored in
 * FCallbackError instead of crossing the C library, and both callers of the library check for a
 * failed callback before they judge its own result.
 */
#include "codecs/opus_in.h"

#include "codecs/bindings/codec_libraries.h"
#include "codecs/vorbis_channel_order.h"
#include "platform/byte_fields.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t DecodeRate = 48000;
constexpr int32_t MaxChannels = 8;

std::string RefusalReason(int Result) {
    switch (Result) {
    case OP_ENOTFORMAT:
        return "is not Ogg Opus data";
    case OP_EVERSION:
        return "has an unsupported Opus version";
    case OP_EBADHEADER:
        return "has damaged Opus headers";
    case OP_EREAD:
        return "could not be read";
    case OP_EIMPL:
        return "uses Opus features this program does not decode";
    default:
        return "cannot be decoded";
    }
}

} // namespace

TOpusIn::TOpusIn(TComponent* AOwner) : TCodecFileIn(AOwner, "Opus") {}

// Only a component destroyed in the middle of a run is still open here.
TOpusIn::~TOpusIn() {
    // Done here because virtual calls made from the base destructor would no longer reach this
    // class's StopDecoder.
    if (OpenCount > 0)
        ResetInput();
}

void TOpusIn::CheckLibraries() {
    CheckOpusInLibraries();
}

std::string TOpusIn::StartDecoder() {
    // The stream is given back by this component, not by the library.
    const OpusFileCallbacks callbacks{ReadCallback, SeekCallback, TellCallback, nullptr};
    int result = 0;
    FDecoder = OpusFile::op_open_callbacks(this, &callbacks, nullptr, 0, &result);
    std::string refusal;
    if (FDecoder == nullptr) {
        refusal = RefusalReason(result);
    } else {
        const OpusHead* head = OpusFile::op_head(FDecoder, -1);
        const opus_int64 total = OpusFile::op_pcm_total(FDecoder, -1);
        if (head->channel_count < 1 || head->channel_count > MaxChannels)
            refusal = "has " + std::to_string(head->channel_count) + " channels; this program reads 1 to 8";
        else if (total < 0)
            refusal = "cannot tell its length";
        FileChannels = head->channel_count;
        TotalSamples = total;
        // Bytes of 16-bit PCM: one second of stereo is 48000 * 2 * 2 = 192000.
        FSize = static_cast<int64_t>(total) * 2 * FileChannels;
    }
    // A failure in a callback comes first, since opusfile's own code for it is less specific.
    if (std::string failure = CallbackRefusal(); !failure.empty())
        return failure;
    if (!refusal.empty())
        return refusal;
    FileSampleRate = DecodeRate;
    FileBitsPerSample = 16;
    return {};
}

// Clearing the pointer makes a second call harmless.
void TOpusIn::StopDecoder() {
    if (FDecoder != nullptr) {
        OpusFile::op_free(FDecoder);
        FDecoder = nullptr;
    }
}

bool TOpusIn::SeekDecoder(int64_t Frame) {
    return OpusFile::op_pcm_seek(FDecoder, Frame) == 0;
}

void TOpusIn::FillBuffer() {
    const int64_t size = Size();
    const int64_t position = Position();
    if (position >= size) {
        EndOfFile = true;
        return;
    }
    int frames = 0;
    int link = 0;
    while (frames == 0) {
        // The capacity counts single values over all channels, while the result counts frames per
        // channel.
        frames = OpusFile::op_read(FDecoder, FDecoded.data(), MaxSamples, &link);
        RaiseCallbackError();
        // A gap (a lost or damaged page) is reported once; the audio after it still decodes.
        if (frames == OP_HOLE) {
            CountDamage();
            frames = 0;
            continue;
        }
        if (frames < 0)
            throw EAudioException(SourceText() + " is damaged and cannot be decoded further");
        if (frames == 0) {
            EndOfFile = true;
            // Pages lost on the way are counted already; the data is short by them, not cut.
            if (DamagedFrames() == 0)
                CheckEndedAtSize(position, size);
            return;
        }
    }
    // Chained streams may change layout from link to link, but the output's frame size was fixed
    // at the start.
    if (OpusFile::op_head(FDecoder, link)->channel_count != FileChannels)
        throw EAudioException(SourceText() + " changes its number of channels between its parts");
    const int32_t channels = FileChannels;
    // Opus frames of three to eight channels stand in the Vorbis order.
    const TVorbisChannelMap& vorbisChannel = VorbisChannelOfWav[static_cast<size_t>(channels)];
    uint8_t* out = FReadBuffer.data();
    const int32_t frameBytes = 2 * channels;
    for (int32_t i = 0; i < frames; ++i, out += frameBytes) {
        const opus_int16* frame = FDecoded.data() + static_cast<ptrdiff_t>(i) * channels;
        // With three channels, decoded L C R becomes L R C, so WAV position 1 takes decoded value
        // 2.
        for (size_t w = 0; w < static_cast<size_t>(channels); ++w)
            PutSample16(out + 2 * w, frame[vorbisChannel[w]]);
    }
    int64_t bytes = int64_t{frames} * frameBytes;
    // Output never passes the announced size: 960 stereo frames make 3840 bytes, but with 1000
    // left only 1000 are delivered.
    if (position + bytes >= size) {
        bytes = size - position;
        EndOfFile = true;
    }
    SetPending(FReadBuffer.data(), static_cast<size_t>(bytes));
}

int TOpusIn::ReadCallback(void* Stream, unsigned char* Buffer, int Bytes) {
    auto* self = static_cast<TOpusIn*>(Stream);
    try {
        return self->ReadSource(Buffer, static_cast<size_t>(std::max(Bytes, 0)));
    } catch (...) {
        self->FCallbackError = std::current_exception();
        // Negative tells opusfile that the read failed; 0 would mean end of data.
        return -1;
    }
}

int TOpusIn::SeekCallback(void* Stream, opus_int64 Offset, int Whence) {
    // opusfile expects 0 for success, not the new offset.
    return static_cast<TOpusIn*>(Stream)->SeekSource(Offset, Whence) < 0 ? -1 : 0;
}

opus_int64 TOpusIn::TellCallback(void* Stream) {
    return static_cast<TOpusIn*>(Stream)->TellSource();
}

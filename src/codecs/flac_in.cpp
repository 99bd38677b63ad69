#include "codecs/flac_in.h"

#include "codecs/bindings/codec_libraries.h"
#include "fileinfo/flac_frame_scan.h"
#include "platform/byte_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t MaxChannels = 8;
// Damage that claims a longer gap than this (a frame number itself damaged) gets no silence for it.
constexpr int64_t MaxSilenceFrames = int64_t{1} << 20;

} // namespace

TFLACIn::TFLACIn(TComponent* AOwner) : TCodecFileIn(AOwner, "FLAC") {}

// Only a component destroyed in the middle of a run is still open here.
TFLACIn::~TFLACIn() {
    if (OpenCount > 0)
        ResetInput();
}

void TFLACIn::ForgetParameters() {
    TCodecFileIn::ForgetParameters();
    FStreamBits = 0;
    FSizeKnown = false;
}

void TFLACIn::CheckLibraries() {
    CheckFLACLibrary();
}

std::string TFLACIn::StartDecoder() {
    FFrameEnd = 0;
    FDecodeError.clear();
    FDamageSinceFrame = false;
    FSyncLost = false;
    FNextSample = 0;
    FReduction.Restart();
    FDecoder = FLAC::FLAC__stream_decoder_new();
    if (FDecoder == nullptr)
        return "cannot be decoded: out of memory";
    if (FLAC::FLAC__stream_decoder_init_stream(FDecoder, ReadCallback, SeekCallback, TellCallback,
                                               LengthCallback, EofCallback, WriteCallback, MetadataCallback,
                                               ErrorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return "cannot be decoded";
    const bool read = FLAC::FLAC__stream_decoder_process_until_end_of_metadata(FDecoder);
    if (std::string failure = CallbackRefusal(); !failure.empty())
        return failure;
    if (!read || FileSampleRate == 0)
        return "is not FLAC data";
    if (FileChannels < 1 || FileChannels > MaxChannels)
        return "has " + std::to_string(FileChannels) + " channels; FLAC holds 1 to 8";
    if (!FSizeKnown)
        MeasureLength();
    return "";
}

void TFLACIn::MeasureLength() {
    // The decoder reads on from where it stopped: the measure leaves the stream there.
    try {
        const int64_t position = FSource->Position();
        TotalSamples = MeasureFlacSamples(*FSource, position, FSource->Size(), FShape);
        FSource->SetPosition(position);
    } catch (const EStreamError&) {
        TotalSamples = 0;
    }
    FSize = TotalSamples * (FileBitsPerSample / 8) * FileChannels;
}

void TFLACIn::StopDecoder() {
    if (FDecoder != nullptr) {
        FLAC::FLAC__stream_decoder_delete(FDecoder);
        FDecoder = nullptr;
    }
}

bool TFLACIn::SeekDecoder(int64_t Frame) {
    FFrameEnd = 0;
    FNextSample = -1;
    // The rest of the frame holding the sample arrives through the write callback. The search for it may
    // lose sync where no frame is damaged.
    FSeeking = true;
    const bool sought = FLAC::FLAC__stream_decoder_seek_absolute(FDecoder, static_cast<FLAC__uint64>(Frame));
    FSeeking = false;
    FSyncLost = false;
    if (!sought) {
        FFrameEnd = 0;
        FLAC::FLAC__stream_decoder_flush(FDecoder);
    }
    SetPending(FFrame.data(), FFrameEnd);
    return sought;
}

namespace {

// The sample (two's complement, of Bytes bytes) as little-endian bytes; one byte is unsigned with 128 as
// silence.
void PutSampleOfSize(uint8_t* Out, uint32_t Sample, size_t Bytes) {
    const uint32_t value = Bytes == 1 ? Sample ^ 0x80 : Sample;
    for (size_t i = 0; i < Bytes; ++i)
        Out[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

void TFLACIn::SetKeepSampleSize(bool Value) {
    if (!Busy() && Value != FKeepSampleSize) {
        std::lock_guard lock(FOpenLock);
        FKeepSampleSize = Value;
    }
}

int32_t TFLACIn::StreamBitsPerSample() {
    std::lock_guard lock(FOpenLock);
    OpenSource();
    const int32_t bits = FStreamBits;
    CloseSource();
    return bits;
}

void TFLACIn::BeginReading() {
    std::lock_guard lock(FOpenLock);
    TCodecFileIn::BeginReading();
    // Without a sample count in the header or a measure of the frames the run's length is known only at
    // its end.
    if (!FSizeKnown && TotalSamples == 0 && EndSample() == -1)
        FSize = -1;
    // A range may end inside the frame that seeking to its start decoded.
    const int64_t size = Size();
    if (size >= 0 && static_cast<int64_t>(PendingBytes()) >= size) {
        CutPending(static_cast<size_t>(size));
        EndOfFile = true;
    }
}

void TFLACIn::FillBuffer() {
    FFrameEnd = 0;
    const int64_t size = Size();
    const int64_t position = Position();
    // A length measured from the frames is an estimate for the progress: the data decides where it ends.
    const bool bounded = FSizeKnown || EndSample() != -1;
    if (bounded && size >= 0 && position >= size) {
        EndOfFile = true;
        return;
    }
    while (FFrameEnd == 0) {
        const bool decoded = FLAC::FLAC__stream_decoder_process_single(FDecoder);
        RaiseCallbackError();
        if (!FDecodeError.empty())
            throw EAudioException(SourceText() + " " + FDecodeError);
        const FLAC__StreamDecoderState state = FLAC::FLAC__stream_decoder_get_state(FDecoder);
        if (FFrameEnd == 0 && (!decoded || state == FLAC__STREAM_DECODER_END_OF_STREAM ||
                               state == FLAC__STREAM_DECODER_ABORTED)) {
            EndOfFile = true;
            if (bounded)
                CheckEndedAtSize(position, size);
            return;
        }
    }
    const int64_t end = position + static_cast<int64_t>(FFrameEnd);
    if (bounded && size >= 0 && end >= size) {
        FFrameEnd = static_cast<size_t>(size - position);
        EndOfFile = true;
    } else if (!bounded && size >= 0 && end > size) {
        FSize = end;
    }
    SetPending(FFrame.data(), FFrameEnd);
}

FLAC__StreamDecoderWriteStatus TFLACIn::WriteCallback(const FLAC__StreamDecoder*, const FLAC__Frame* Frame,
                                                      const FLAC__int32* const Buffer[], void* Client) {
    auto* self = static_cast<TFLACIn*>(Client);
    const FLAC__FrameHeader& header = Frame->header;
    if (static_cast<int32_t>(header.channels) != self->FileChannels ||
        static_cast<int32_t>(header.bits_per_sample) != self->FStreamBits) {
        self->FDecodeError = "changes its channels or sample size within the stream";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const size_t channels = header.channels;
    const size_t frames = header.blocksize;
    const int64_t first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                              ? static_cast<int64_t>(header.number.sample_number)
                              : int64_t{header.number.frame_number} * self->FShape.MaxBlockSize;
    // Sync lost between two frames that decode: the decoder gave silence for a damaged frame, or skipped
    // damaged bytes. (Lost sync with no frame behind it is junk after the last one.)
    if (self->FSyncLost && !self->FDamageSinceFrame && !self->FSeeking) {
        self->CountDamage();
        self->FDamageSinceFrame = true;
    }
    self->FSyncLost = false;
    // Frames lost to damage leave silence of their length, so what follows keeps its time.
    const int64_t lost = self->FDamageSinceFrame && self->FNextSample >= 0
                             ? std::clamp<int64_t>(first - self->FNextSample, 0, MaxSilenceFrames)
                             : 0;
    self->FDamageSinceFrame = false;
    self->FNextSample = first + static_cast<int64_t>(frames);
    const auto sampleBytes = static_cast<size_t>(self->FileBitsPerSample / 8);
    const size_t silence = static_cast<size_t>(lost) * channels * sampleBytes;
    const size_t bytes = silence + frames * channels * sampleBytes;
    try {
        if (self->FFrame.size() < self->FFrameEnd + bytes)
            self->FFrame.resize(self->FFrameEnd + bytes);
    } catch (...) {
        self->FCallbackError = std::current_exception();
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    std::memset(self->FFrame.data() + self->FFrameEnd, 0, silence);
    uint8_t* const out = self->FFrame.data() + self->FFrameEnd + silence;
    // Silence of 8-bit samples is their middle value.
    if (sampleBytes == 1)
        std::memset(self->FFrame.data() + self->FFrameEnd, 128, silence);
    const int32_t bits = self->FStreamBits;
    const size_t stride = channels * sampleBytes;
    for (size_t c = 0; c < channels; ++c) {
        const FLAC__int32* in = Buffer[c];
        uint8_t* slot = out + sampleBytes * c;
        if (sampleBytes != 2) {
            // The stream's own size, in whole bytes: sizes between are widened exactly.
            const int32_t shift = self->FileBitsPerSample - bits;
            for (size_t i = 0; i < frames; ++i, slot += stride)
                PutSampleOfSize(slot, static_cast<uint32_t>(in[i]) << shift, sampleBytes);
        } else if (bits == 16) {
            // 16 bits, the common case, go straight through; fewer widen exactly, more are reduced with
            // dither.
            for (size_t i = 0; i < frames; ++i, slot += stride)
                PutSample16(slot, static_cast<int16_t>(in[i]));
        } else {
            for (size_t i = 0; i < frames; ++i, slot += stride)
                PutSample16(slot, self->FReduction.FromInteger(in[i], bits));
        }
    }
    self->FFrameEnd += bytes;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void TFLACIn::MetadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* Metadata,
                               void* Client) {
    if (Metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    auto* self = static_cast<TFLACIn*>(Client);
    const FLAC__StreamMetadata_StreamInfo& info = Metadata->data.stream_info;
    self->FileSampleRate = static_cast<int32_t>(info.sample_rate);
    self->FileChannels = static_cast<int32_t>(info.channels);
    self->FStreamBits = static_cast<int32_t>(info.bits_per_sample);
    self->FShape = {self->FileChannels, self->FStreamBits, static_cast<int32_t>(info.min_blocksize),
                    static_cast<int32_t>(info.max_blocksize)};
    // The stream's size rounded up to whole bytes where it is kept, else the pipeline's usual 16 bits.
    self->FileBitsPerSample =
        self->FKeepSampleSize && self->FStreamBits != 16 ? (self->FStreamBits + 7) / 8 * 8 : 16;
    self->FSizeKnown = info.total_samples != 0;
    self->TotalSamples = static_cast<int64_t>(info.total_samples);
    const int32_t sampleBytes = self->FileBitsPerSample / 8;
    self->FSize = static_cast<int64_t>(info.total_samples) * sampleBytes * self->FileChannels;
    try {
        self->FFrame.reserve(size_t{info.max_blocksize} * info.channels * static_cast<size_t>(sampleBytes));
    } catch (...) {
        // The frames make room for themselves.
    }
}

void TFLACIn::ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus Status, void* Client) {
    auto* self = static_cast<TFLACIn*>(Client);
    // A damaged frame is skipped and counted, and the decode goes on behind it; lost sync is counted when a
    // frame follows it.
    // The reports between two frames that decode are one stretch of damage.
    if (Status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC) {
        self->FSyncLost = true;
        return;
    }
    if (!self->FDamageSinceFrame) {
        self->CountDamage();
        self->FDamageSinceFrame = true;
    }
}

FLAC__StreamDecoderReadStatus TFLACIn::ReadCallback(const FLAC__StreamDecoder*, FLAC__byte Buffer[],
                                                    size_t* Bytes, void* Client) {
    auto* self = static_cast<TFLACIn*>(Client);
    try {
        const int32_t read = self->ReadSource(Buffer, *Bytes);
        *Bytes = static_cast<size_t>(std::max(read, 0));
        return read > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                        : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    } catch (...) {
        self->FCallbackError = std::current_exception();
        *Bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
}

FLAC__StreamDecoderSeekStatus TFLACIn::SeekCallback(const FLAC__StreamDecoder*, FLAC__uint64 Offset,
                                                    void* Client) {
    auto* self = static_cast<TFLACIn*>(Client);
    if (Offset > static_cast<FLAC__uint64>(std::numeric_limits<int64_t>::max()))
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    const auto target = static_cast<int64_t>(Offset);
    return self->SeekSource(target, SEEK_SET) == target ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                        : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus TFLACIn::TellCallback(const FLAC__StreamDecoder*, FLAC__uint64* Offset,
                                                    void* Client) {
    const int64_t position = static_cast<TFLACIn*>(Client)->TellSource();
    if (position < 0)
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *Offset = static_cast<FLAC__uint64>(position);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus TFLACIn::LengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* Length,
                                                        void* Client) {
    auto* self = static_cast<TFLACIn*>(Client);
    try {
        const int64_t size = self->FSource->Size();
        if (size < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
        *Length = static_cast<FLAC__uint64>(size);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    } catch (...) {
        return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    }
}

FLAC__bool TFLACIn::EofCallback(const FLAC__StreamDecoder*, void* Client) {
    auto* self = static_cast<TFLACIn*>(Client);
    try {
        return self->FSource->Position() >= self->FSource->Size();
    } catch (...) {
        return true;
    }
}

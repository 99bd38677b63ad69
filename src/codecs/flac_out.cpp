/*
 * Encodes a run's interleaved PCM to FLAC with libFLAC's stream encoder. ConfigureRun builds the
 * encoder with its seek table and comments, and WriteNextChunk then passes blocks of whole frames
 * through EncodeBlock, which widens the samples to 32-bit integers. The encoded bytes come back
 * through the static callbacks, which write them to FDestination. What the destination raises
 * during a write waits in FCallbackError until the library call has returned, because no exception
 * may cross libFLAC's C frames. A finished run and a failed start are both cleared by ReleaseRun.
 */
#include "codecs/flac_out.h"

#include "codecs/bindings/codec_libraries.h"
#include "platform/byte_fields.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int32_t MaxChannels = 8;
// A seek point every ten seconds, as the flac tool sets them by default.
constexpr uint32_t SeekPointSeconds = 10;

} // namespace

TFLACOut::TFLACOut(TComponent* AOwner) : TAudioFileOut(AOwner) {}

TFLACOut::~TFLACOut() {
    // Called in this body because the encoder, the buffers and this class's overrides still exist
    // here; they are gone by the time the base destructor runs.
    TerminateWorker();
}

void TFLACOut::SetCompressionLevel(int32_t Value) {
    if (!Busy() && Value >= 0 && Value <= 8)
        FCompressionLevel = Value;
}

void TFLACOut::SetComments(const std::vector<std::string>& Value) {
    if (!Busy())
        FComments = Value;
}

void TFLACOut::CheckSetup() {
    CheckFLACLibrary();
}

// EncodeBlock has to handle each size listed here: its default branch reads four bytes per sample,
// so a new size needs a case of its own.
TAcceptedInput TFLACOut::AcceptedInput() const {
    return {{8, 16, 24, 32},
            MaxChannels,
            "The FLAC encoder takes 8-, 16-, 24- or 32-bit samples in one to eight channels"};
}

// The frame layout is kept in members because WriteNextChunk and EncodeBlock work from it and do
// not ask the input again.
void TFLACOut::ConfigureRun(TAudioInput& Input) {
    const int32_t bits = Input.BitsPerSample();
    EndOfStream = false;
    FChannels = Input.Channels();
    FBytesPerSample = bits / 8;
    SetUpEncoder(Input, bits, FChannels);
}

// SetUpEncoder may raise halfway; it stores the encoder and each metadata block in members as soon
// as they are made, so ReleaseRun finds whatever exists.
void TFLACOut::UndoStart() {
    ReleaseRun();
}

void TFLACOut::SetUpEncoder(TAudioInput& Input, int32_t Bits, int32_t Channels) {
    const int32_t rate = Input.SampleRate();
    FEncoder = FLAC::FLAC__stream_encoder_new();
    if (FEncoder == nullptr)
        throw EAudioException("The FLAC encoder cannot be made: out of memory");
    FLAC::FLAC__stream_encoder_set_channels(FEncoder, static_cast<uint32_t>(Channels));
    FLAC::FLAC__stream_encoder_set_bits_per_sample(FEncoder, static_cast<uint32_t>(Bits));
    // A negative rate would turn into a huge unsigned number, so it is passed as 0.
    FLAC::FLAC__stream_encoder_set_sample_rate(FEncoder, static_cast<uint32_t>(std::max(rate, 0)));
    FLAC::FLAC__stream_encoder_set_compression_level(FEncoder, static_cast<uint32_t>(FCompressionLevel));

    // The seek points need the length; the encoder fills them in when the stream is finished.
    const int64_t size = Input.Size();
    // Bytes divided by the bytes of one frame: 5,292,000 bytes of 16-bit stereo are 1,323,000
    // frames, 30 seconds at 44,100 Hz, with seek points 441,000 samples apart. An unknown or empty
    // size gives 0, and the stream then gets no seek table.
    const int64_t frames = size > 0 ? size / (int64_t{Channels} * (Bits / 8)) : 0;
    uint32_t blocks = 0;
    if (frames > 0 && rate > 0) {
        FLAC::FLAC__stream_encoder_set_total_samples_estimate(FEncoder, static_cast<FLAC__uint64>(frames));
        FLAC__StreamMetadata* table = FLAC::FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
        // Stored before the check, so that the block is released even when filling it fails.
        FMetadata[blocks++] = table;
        if (table == nullptr ||
            !FLAC::FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                table, static_cast<uint32_t>(rate) * SeekPointSeconds, static_cast<FLAC__uint64>(frames)) ||
            !FLAC::FLAC__metadata_object_seektable_template_sort(table, true))
            throw EAudioException("The FLAC seek table cannot be made: out of memory");
    }
    FLAC__StreamMetadata* comments = FLAC::FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FMetadata[blocks++] = comments;
    if (comments == nullptr)
        throw EAudioException("The FLAC comments cannot be made: out of memory");
    for (const std::string& line : FComments) {
        // Each line is written as given, like the Ogg Vorbis comments.
        FLAC__StreamMetadata_VorbisComment_Entry entry{
            static_cast<FLAC__uint32>(line.size()),
            reinterpret_cast<FLAC__byte*>(const_cast<char*>(line.data()))};
        // The last argument makes libFLAC copy the text; otherwise the block would take ownership
        // of memory that belongs to the string.
        if (!FLAC::FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, true))
            throw EAudioException("The FLAC comments cannot be made: out of memory");
    }
    // The encoder keeps pointers to these blocks and does not copy them, so they must outlive it.
    // Without a seek table the comments take the first slot and the count is 1.
    FLAC::FLAC__stream_encoder_set_metadata(FEncoder, FMetadata.data(), blocks);

    // Initialising already writes the stream's marker and metadata through WriteCallback, so
    // FDestination must be set by now. A failed write therefore shows up here as an encoder error.
    const FLAC__StreamEncoderInitStatus status = FLAC::FLAC__stream_encoder_init_stream(
        FEncoder, WriteCallback, SeekCallback, TellCallback, nullptr, this);
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
        RaiseEncoderError("start");
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw EAudioException("The FLAC encoder cannot be set up for " + std::to_string(Bits) +
                              "-bit samples at " + std::to_string(rate) + " Hz in " +
                              std::to_string(Channels) + (Channels == 1 ? " channel" : " channels"));
}

// The destination's own exception goes first, since it names the cause better than the encoder's
// state; the exchange empties FCallbackError so that it is raised once.
void TFLACOut::RaiseEncoderError(const char* Doing) {
    if (FCallbackError)
        std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    const FLAC__StreamEncoderState state = FLAC::FLAC__stream_encoder_get_state(FEncoder);
    throw EAudioException(std::string("The FLAC encoder could not ") + Doing + " (state " +
                          std::to_string(static_cast<int>(state)) + ")");
}

// The call that finishes the stream still returns true; the next one sees EndOfStream and returns
// false.
bool TFLACOut::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    if (Abort || EndOfStream)
        return false;
    if (ReadWholeFrames(PcmBlock, FBytesPerSample * FChannels,
                        [this](int32_t Frames) { EncodeBlock(Frames); }))
        return true;
    // The last frames, then the sample count, the MD5 signature and the seek points in the header.
    const bool finished = FLAC::FLAC__stream_encoder_finish(FEncoder);
    // A caught write error is raised even if the library reports success.
    if (!finished || FCallbackError)
        RaiseEncoderError("finish the stream");
    EndOfStream = true;
    return true;
}

void TFLACOut::EncodeBlock(int32_t Frames) {
    // At most 65,536, for 8-bit input filling PcmBlock, which is exactly the size of FSamples.
    const int32_t samples = Frames * FChannels;
    const uint8_t* pcm = PcmBlock.data();
    switch (FBytesPerSample) {
    case 1:
        // Unsigned bytes with 128 as silence become signed: 0 gives -128 and 255 gives 127.
        for (int32_t i = 0; i < samples; ++i, ++pcm)
            FSamples[static_cast<size_t>(i)] = int32_t{*pcm} - 128;
        break;
    case 2:
        // The cast restores the sign: bytes 0xFF 0xFF make 65535, which becomes -1.
        for (int32_t i = 0; i < samples; ++i, pcm += 2)
            FSamples[static_cast<size_t>(i)] = static_cast<int16_t>(pcm[0] | (pcm[1] << 8));
        break;
    // For example, bytes 0x00 0x00 0x80 make 0x80000000, and the shift back by 8 gives -8388608.
    case 3:
        // The top byte's sign, taken through a 32-bit shift of its unsigned bits.
        for (int32_t i = 0; i < samples; ++i, pcm += 3)
            FSamples[static_cast<size_t>(i)] =
                static_cast<int32_t>(
                    (uint32_t{pcm[0]} << 8 | uint32_t{pcm[1]} << 16 | uint32_t{pcm[2]} << 24)) >>
                8;
        break;
    default:
        for (int32_t i = 0; i < samples; ++i, pcm += 4)
            FSamples[static_cast<size_t>(i)] = static_cast<int32_t>(GetLE32(pcm));
        break;
    }
    // The library counts samples per channel here, so it gets Frames and not the product with the
    // channels.
    if (!FLAC::FLAC__stream_encoder_process_interleaved(FEncoder, FSamples.data(),
                                                        static_cast<uint32_t>(Frames)))
        RaiseEncoderError("encode");
}

void TFLACOut::CloseOutput() {
    ReleaseRun();
}

void TFLACOut::ReleaseRun() {
    // After a stop or a failure the encoder's remaining frames go nowhere.
    ReleaseDestination();
    if (FEncoder != nullptr) {
        // Deleting an unfinished encoder may still call back, and the callbacks refuse when
        // FDestination is null. It also has to go before the metadata blocks it points to.
        FLAC::FLAC__stream_encoder_delete(FEncoder);
        FEncoder = nullptr;
    }
    for (FLAC__StreamMetadata*& block : FMetadata) {
        if (block != nullptr)
            FLAC::FLAC__metadata_object_delete(block);
        // Cleared so that a repeated release deletes nothing twice and the next run starts with
        // empty slots.
        block = nullptr;
    }
    FCallbackError = nullptr;
    FComments.clear();
    // Last, since it may raise: everything of this output is released by then.
    EndInputRun();
}

FLAC__StreamEncoderWriteStatus TFLACOut::WriteCallback(const FLAC__StreamEncoder*, const FLAC__byte Buffer[],
                                                       size_t Bytes, uint32_t, uint32_t, void* Client) {
    auto* self = static_cast<TFLACOut*>(Client);
    if (self->FDestination == nullptr)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    try {
        while (Bytes > 0) {
            // WriteBuffer is given a 32-bit count, so a larger block is written in pieces of at
            // most 2,147,483,647 bytes.
            const auto piece =
                static_cast<int32_t>(std::min<size_t>(Bytes, std::numeric_limits<int32_t>::max()));
            self->FDestination->WriteBuffer(Buffer, piece);
            Buffer += piece;
            Bytes -= static_cast<size_t>(piece);
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    } catch (...) {
        // The first exception is kept, as later ones may only follow from it.
        if (!self->FCallbackError)
            self->FCallbackError = std::current_exception();
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
}

FLAC__StreamEncoderSeekStatus TFLACOut::SeekCallback(const FLAC__StreamEncoder*, FLAC__uint64 Offset,
                                                     void* Client) {
    auto* self = static_cast<TFLACOut*>(Client);
    if (self->FDestination == nullptr)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    try {
        const auto target = static_cast<int64_t>(Offset);
        // libFLAC seeks back at the end to fill in the header and the seek points. Landing
        // anywhere but the target counts as failure, since those bytes would overwrite audio.
        return self->FDestination->Seek(target, TSeekOrigin::soBeginning) == target
                   ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                   : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    } catch (...) {
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
}

// Positions count from the destination's beginning, as in SeekCallback, so an offset told here
// leads back to the same place.
FLAC__StreamEncoderTellStatus TFLACOut::TellCallback(const FLAC__StreamEncoder*, FLAC__uint64* Offset,
                                                     void* Client) {
    auto* self = static_cast<TFLACOut*>(Client);
    if (self->FDestination == nullptr)
        return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    try {
        const int64_t position = self->FDestination->Position();
        if (position < 0)
            return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *Offset = static_cast<FLAC__uint64>(position);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    } catch (...) {
        return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    }
}

/*
 * Encodes 16-bit stereo PCM held in memory to MP3, Ogg Vorbis, FLAC and Opus, and decodes those
 * formats again, by calling the codec libraries directly on the caller's thread. The encoders
 * empty the caller's vector and fill it with the whole stream; the MP3 decoder fills one with a
 * WAV image, while the other decoders throw the samples away and return only their size in bytes.
 * Where a library works through callbacks, a small job or source struct on the stack travels as
 * the client pointer and holds the read or write position. Many functions keep scratch buffers in
 * static storage, so two calls of the same function must not overlap.
 */
#include "plain_codec_loops.h"

#include "codecs/bindings/mad_fixed.h"
#include "codecs/mp3_to_wav.h"
#include "wav/riff_chunks.h"

#include <benchmark/benchmark.h>

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <mad.h>
#include <opusenc.h>
#include <opusfile.h>
#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// The chunk sizes of TMP3Out (16384 bytes) and TVorbisOut (65536 bytes) in stereo frames.
constexpr int32_t LameChunkFrames = 4096;
constexpr int32_t VorbisChunkFrames = 16384;
// TFLACOut and TOpusOut read 65536 bytes per chunk too.
constexpr int32_t FlacOpusChunkFrames = 16384;

// Bytes must not point into Out itself, because the insert may move the vector's storage while it
// still reads from there.
void Append(std::vector<uint8_t>& Out, const void* Bytes, size_t Count) {
    const auto* p = static_cast<const uint8_t*>(Bytes);
    Out.insert(Out.end(), p, p + Count);
}

} // namespace

// A stereo frame takes 4 bytes, so the size is divided by 4 and an incomplete frame at the end is
// dropped: 10 bytes give 2 frames.
void PlainLameEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out) {
    // LAME asks for up to 1.25 x samples + 7200 bytes per call, here 1.25 x 4096 + 7200 = 12320,
    // which fits. Chunks of more than 8192 frames would need a larger array.
    static std::array<unsigned char, 17440> mp3;
    Out.clear();
    const auto frames = static_cast<int32_t>(Pcm.size() / 4);
    // The settings from here on only take effect through lame_init_params, so they all have to
    // come before it. An output rate of 0 leaves the choice of rate to LAME.
    lame_global_flags* h = lame_init();
    lame_set_num_samples(h, static_cast<unsigned long>(frames));
    lame_set_in_samplerate(h, SampleRate);
    lame_set_num_channels(h, 2);
    lame_set_out_samplerate(h, 0);
    lame_set_mode(h, STEREO);
    lame_set_copyright(h, 0);
    lame_set_original(h, 1);
    lame_set_error_protection(h, 0);
    lame_set_brate(h, 128);
    lame_set_quality(h, 5);
    if (lame_init_params(h) < 0)
        throw std::runtime_error("lame_init_params failed");
    const auto* samples = reinterpret_cast<const short*>(Pcm.data());
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(LameChunkFrames, frames - done);
        // LAME counts samples per channel, hence n frames, while the pointer moves two shorts per
        // frame. The const_cast is there only because LAME's parameter is not const.
        const int r = lame_encode_buffer_interleaved(h, const_cast<short*>(samples + 2 * done), n, mp3.data(),
                                                     static_cast<int>(mp3.size()));
        // Only a negative result is an error. Zero is normal, since LAME holds samples back until
        // it has enough for a frame.
        if (r < 0)
            throw std::runtime_error("lame_encode_buffer_interleaved failed");
        Append(Out, mp3.data(), static_cast<size_t>(r));
        done += n;
    }
    // The tag fields are set before the flush because lame_encode_flush is the call that puts out
    // an ID3v1 tag, behind the last audio frame.
    id3tag_init(h);
    id3tag_v1_only(h);
    for (auto set :
         {id3tag_set_title, id3tag_set_artist, id3tag_set_album, id3tag_set_year, id3tag_set_comment})
        set(h, "");
    id3tag_set_track(h, "");
    id3tag_set_genre(h, "");
    const int r = lame_encode_flush(h, mp3.data(), static_cast<int>(mp3.size()));
    if (r < 0)
        throw std::runtime_error("lame_encode_flush failed");
    Append(Out, mp3.data(), static_cast<size_t>(r));
    // LAME reserves the first frame of the stream for its info tag, whose totals are known only
    // after the flush, so the finished frame is copied over the start of Out. A result of 0 means
    // there is no tag, and one above the buffer size means that nothing was written to the buffer;
    // both skip the copy.
    const size_t tag = lame_get_lametag_frame(h, mp3.data(), mp3.size());
    if (tag > 0 && tag <= mp3.size() && tag <= Out.size())
        std::memcpy(Out.data(), mp3.data(), tag);
    lame_close(h);
}

// Samples pass from the analysis buffer into blocks, from blocks through the bitrate manager into
// packets, and from packets into Ogg pages, which are what reaches Out. Quality is libvorbis's VBR
// scale, from -0.1 to 1.0.
void PlainVorbisEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, float Quality,
                       std::vector<uint8_t>& Out) {
    Out.clear();
    ogg_stream_state os;
    ogg_page og;
    ogg_packet op;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_info_init(&vi);
    if (vorbis_encode_setup_vbr(&vi, 2, SampleRate, Quality) != 0 || vorbis_encode_setup_init(&vi) != 0)
        throw std::runtime_error("vorbis encoder set-up failed");
    vorbis_comment_init(&vc);
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&os, 0);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    // A Vorbis stream must open with these three packets in this order: identification, comment,
    // codebooks.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    auto writePage = [&] {
        Append(Out, og.header, static_cast<size_t>(og.header_len));
        Append(Out, og.body, static_cast<size_t>(og.body_len));
    };
    // Flushing, unlike ogg_stream_pageout, closes a page even when it is not full. That makes the
    // audio start on a fresh page, as the Vorbis format demands.
    while (ogg_stream_flush(&os, &og) != 0)
        writePage();
    bool eos = false;
    // Takes out every block that is ready, so it has to run after each vorbis_analysis_wrote.
    // Packets that do not yet fill a page stay in the Ogg stream until a later call.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is asked for here because the bitrate manager hands the packets out in the
            // inner loop.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    writePage();
                    eos = ogg_page_eos(&og) != 0;
                }
            }
        }
    };
    const auto frames = static_cast<int32_t>(Pcm.size() / 4);
    const auto* pcm = reinterpret_cast<const int16_t*>(Pcm.data());
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(VorbisChunkFrames, frames - done);
        // The pointers are valid for this chunk only, so they are fetched anew each time.
        // libvorbis wants one array per channel in floats: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int32_t i = 0; i < n; ++i) {
            buffer[0][i] = pcm[2 * (done + i)] / 32768.0f;
            buffer[1][i] = pcm[2 * (done + i) + 1] / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, n);
        drain();
        done += n;
    }
    // Writing zero samples tells libvorbis that the input has ended. The drain after it gets the
    // last blocks and the packet marked as final, which also forces out the last page; without
    // this pair the tail would be lost.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    // The block and the analysis state refer to vi, so it is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

namespace {

// The state that libmad's callbacks share. PlainMadDecode fills the first four members by
// position, so their order matters. Frame holds the largest MPEG frame: 1152 samples x 2 channels
// x 2 bytes = 4608 bytes.
struct TMadJob {
    const unsigned char* Data;
    size_t Size;
    bool Fed = false;
    std::vector<uint8_t>* Out;
    std::array<uint8_t, 1152 * 4> Frame{};
    int32_t Channels = 0;
    int32_t Rate = 0;
};

// The whole file goes in as one buffer. libmad calls again once it has used that up, and the
// second call ends the decode.
mad_flow MadInput(void* Data, mad_stream* Stream) {
    auto* job = static_cast<TMadJob*>(Data);
    if (job->Fed)
        return MAD_FLOW_STOP;
    job->Fed = true;
    mad_stream_buffer(Stream, job->Data, job->Size);
    return MAD_FLOW_CONTINUE;
}

// Channels and Rate are overwritten with each frame, so the WAV header describes the last one
// decoded. The pointer difference at the end gives the bytes to append: 1152 samples make 4608 in
// stereo and 2304 in mono.
mad_flow MadOutput(void* Data, const mad_header*, mad_pcm* Pcm) {
    auto* job = static_cast<TMadJob*>(Data);
    job->Channels = Pcm->channels;
    job->Rate = static_cast<int32_t>(Pcm->samplerate);
    uint8_t* out = job->Frame.data();
    const int32_t length = std::min<int32_t>(Pcm->length, 1152);
    const mad_fixed_t* left = Pcm->samples[0];
    const mad_fixed_t* right = Pcm->samples[1];
    if (Pcm->channels == 2) {
        for (int32_t i = 0; i < length; ++i, out += 4) {
            PutSample16(out, MadFixedToSample(left[i]));
            PutSample16(out + 2, MadFixedToSample(right[i]));
        }
    } else {
        for (int32_t i = 0; i < length; ++i, out += 2)
            PutSample16(out, MadFixedToSample(left[i]));
    }
    Append(*job->Out, job->Frame.data(), static_cast<size_t>(out - job->Frame.data()));
    return MAD_FLOW_CONTINUE;
}

// Going on after an error makes libmad skip a damaged frame or foreign data and look for the next
// frame instead of ending the decode.
mad_flow MadError(void*, mad_stream*, mad_frame*) {
    return MAD_FLOW_CONTINUE;
}

} // namespace

// Out receives the header and the samples, but the result counts the samples' bytes only. If no
// frame decodes, the result is 0 and the header's channels and rate stay 0.
int64_t PlainMadDecode(const std::string& Mp3File, std::vector<uint8_t>& Out) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(Mp3File.c_str(), "rb"), std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + Mp3File);
    std::fseek(file.get(), 0, SEEK_END);
    const auto size = static_cast<size_t>(std::ftell(file.get()));
    std::fseek(file.get(), 0, SEEK_SET);
    auto data = std::make_unique_for_overwrite<unsigned char[]>(size + MAD_BUFFER_GUARD);
    if (std::fread(data.get(), 1, size, file.get()) != size)
        throw std::runtime_error("cannot read " + Mp3File);
    // libmad needs MAD_BUFFER_GUARD bytes beyond a frame to decode it. These zeros, counted in the
    // size given to the job, keep the last frame from being dropped.
    std::memset(data.get() + size, 0, MAD_BUFFER_GUARD);

    // Room for the header is made first, so that the callbacks can append behind it; its fields
    // are filled in once the size is known.
    Out.assign(WavHeaderSize, 0);
    TMadJob job{data.get(), size + MAD_BUFFER_GUARD, false, &Out};
    mad_decoder decoder;
    mad_decoder_init(&decoder, &job, MadInput, nullptr, nullptr, MadOutput, MadError, nullptr);
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);

    const auto dataSize = static_cast<uint32_t>(Out.size() - WavHeaderSize);
    // This pointer may only be taken after the decode, since appending can move the vector's
    // storage.
    uint8_t* h = Out.data();
    std::memcpy(h, "RIFFxxxxWAVEfmt ", 16);
    // The RIFF size leaves out the first 8 of the header's 44 bytes: 4608 bytes of data give 4644.
    PutLE32(h + 4, dataSize + 36);
    PutLE32(h + 16, 16);
    PutLE16(h + 20, 1);
    PutLE16(h + 22, static_cast<uint16_t>(job.Channels));
    PutLE32(h + 24, static_cast<uint32_t>(job.Rate));
    PutLE32(h + 28, static_cast<uint32_t>(job.Rate * job.Channels * 2));
    PutLE16(h + 32, static_cast<uint16_t>(job.Channels * 2));
    PutLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLE32(h + 40, dataSize);
    return dataSize;
}

namespace {

// Only refers to the caller's bytes, which must outlive it. Position never passes Bytes.size();
// the read functions subtract the two as unsigned values and depend on that.
struct TMemorySource {
    const std::vector<uint8_t>& Bytes;
    size_t Position = 0;
};

// Follows fread and returns whole items, not bytes: with 10 bytes left, a request for 3 items of 4
// copies all 10 and returns 2.
size_t MemoryRead(void* Destination, size_t Size, size_t Count, void* Source) {
    auto* s = static_cast<TMemorySource*>(Source);
    const size_t n = std::min(Size * Count, s->Bytes.size() - s->Position);
    std::memcpy(Destination, s->Bytes.data() + s->Position, n);
    s->Position += n;
    return Size == 0 ? 0 : n / Size;
}

// A target outside the data returns -1 and leaves the position alone, while the very end is
// allowed: with 1000 bytes, -58 from SEEK_END gives 942.
int MemorySeek(void* Source, ogg_int64_t Offset, int Origin) {
    auto* s = static_cast<TMemorySource*>(Source);
    const auto base = Origin == SEEK_SET   ? 0
                      : Origin == SEEK_CUR ? static_cast<int64_t>(s->Position)
                                           : static_cast<int64_t>(s->Bytes.size());
    const int64_t target = base + Offset;
    if (target < 0 || target > static_cast<int64_t>(s->Bytes.size()))
        return -1;
    s->Position = static_cast<size_t>(target);
    return 0;
}

long MemoryTell(void* Source) {
    return static_cast<long>(static_cast<TMemorySource*>(Source)->Position);
}

} // namespace

int64_t PlainOvRead(const std::vector<uint8_t>& Ogg, int32_t PieceSize) {
    static std::vector<char> buffer;
    buffer.resize(static_cast<size_t>(PieceSize));
    TMemorySource source{Ogg};
    OggVorbis_File vf;
    // There is no close callback because the source lives on this stack frame; ov_clear then frees
    // only libvorbisfile's own state.
    if (ov_open_callbacks(&source, &vf, nullptr, 0, {MemoryRead, MemorySeek, nullptr, MemoryTell}) != 0)
        throw std::runtime_error("ov_open_callbacks failed");
    int64_t total = 0;
    int section = 0;
    for (;;) {
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. A call may return
        // fewer bytes than PieceSize, so only a result of 0 marks the end.
        const long n = ov_read(&vf, buffer.data(), PieceSize, 0, 2, 1, &section);
        // OV_HOLE is negative too, so it is tested first; otherwise a gap in the data would end
        // the loop early.
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ov_clear(&vf);
    return total;
}

namespace {

// Serves both directions: encoding uses Out and Position, decoding uses In, Position, Bytes and
// Frame.
struct TFlacJob {
    const std::vector<uint8_t>* In = nullptr;
    size_t Position = 0;
    std::vector<uint8_t>* Out = nullptr;
    int64_t Bytes = 0;
    std::vector<uint8_t> Frame;
};

// Appends at the end and overwrites anywhere else. The second case arises when libFLAC goes back
// on finishing to complete the stream info and the seek table, whose bytes are already in Out.
FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte Buffer[], size_t Bytes,
                                         uint32_t, uint32_t, void* Client) {
    auto* job = static_cast<TFlacJob*>(Client);
    if (job->Position == job->Out->size())
        Append(*job->Out, Buffer, Bytes);
    else
        std::memcpy(job->Out->data() + job->Position, Buffer, Bytes);
    job->Position += Bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus FlacSeek(const FLAC__StreamEncoder*, FLAC__uint64 Offset, void* Client) {
    static_cast<TFlacJob*>(Client)->Position = static_cast<size_t>(Offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus FlacTell(const FLAC__StreamEncoder*, FLAC__uint64* Offset, void* Client) {
    *Offset = static_cast<TFlacJob*>(Client)->Position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// On entry *Bytes is the room in Buffer, on return the count delivered. With 100 bytes left and
// room for 8192 it delivers 100, and the next call reports the end of the stream.
FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte Buffer[], size_t* Bytes,
                                       void* Client) {
    auto* job = static_cast<TFlacJob*>(Client);
    *Bytes = std::min(*Bytes, job->In->size() - job->Position);
    std::memcpy(Buffer, job->In->data() + job->Position, *Bytes);
    job->Position += *Bytes;
    return *Bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                      : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// libFLAC delivers one array of 32-bit values per channel, which are interleaved here as 16-bit
// samples, so the stream must be 16-bit. Frame is reused for each block and only its size is added
// up: 4096 samples in stereo count 16384 bytes.
FLAC__StreamDecoderWriteStatus FlacDecoded(const FLAC__StreamDecoder*, const FLAC__Frame* Frame,
                                           const FLAC__int32* const Buffer[], void* Client) {
    auto* job = static_cast<TFlacJob*>(Client);
    const uint32_t channels = Frame->header.channels;
    const uint32_t frames = Frame->header.blocksize;
    job->Frame.resize(size_t{frames} * channels * 2);
    uint8_t* out = job->Frame.data();
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c, out += 2)
            PutSample16(out, static_cast<int16_t>(Buffer[c][i]));
    job->Bytes += static_cast<int64_t>(job->Frame.size());
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Does nothing, yet has to exist: libFLAC refuses to initialise a decoder that has no error
// callback.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

} // namespace

void PlainFlacEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out) {
    Out.clear();
    TFlacJob job;
    job.Out = &Out;
    const auto frames = static_cast<uint32_t>(Pcm.size() / 4);
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, static_cast<uint32_t>(SampleRate));
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    // The seek table gets a point every 10 seconds. At 44100 Hz, 25 seconds of music give points
    // at samples 0, 441000 and 882000.
    FLAC__StreamMetadata* table = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
    FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
        table, static_cast<uint32_t>(SampleRate) * 10, frames);
    FLAC__metadata_object_seektable_template_sort(table, true);
    // The encoder keeps using the table until it finishes, so the table is deleted only after
    // that.
    FLAC__stream_encoder_set_metadata(encoder, &table, 1);
    if (FLAC__stream_encoder_init_stream(encoder, FlacWrite, FlacSeek, FlacTell, nullptr, &job) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw std::runtime_error("FLAC__stream_encoder_init_stream failed");
    static std::array<FLAC__int32, 2 * FlacOpusChunkFrames> samples;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min<uint32_t>(FlacOpusChunkFrames, frames - done);
        const uint8_t* pcm = Pcm.data() + size_t{done} * 4;
        for (uint32_t i = 0; i < 2 * n; ++i)
            samples[i] = GetSample16(pcm + 2 * i);
        if (!FLAC__stream_encoder_process_interleaved(encoder, samples.data(), n))
            throw std::runtime_error("FLAC__stream_encoder_process_interleaved failed");
        done += n;
    }
    // Encodes the last, possibly short block and then calls FlacSeek and FlacWrite again for the
    // header, so job and Out must still be in place.
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    FLAC__metadata_object_delete(table);
}

int64_t PlainFlacDecode(const std::vector<uint8_t>& Flac) {
    TFlacJob job;
    job.In = &Flac;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    // Seek, tell, length and end-of-file callbacks may be null because the stream is read once
    // from front to back.
    if (FLAC__stream_decoder_init_stream(decoder, FlacRead, nullptr, nullptr, nullptr, nullptr, FlacDecoded,
                                         nullptr, FlacError, &job) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        throw std::runtime_error("FLAC__stream_decoder_init_stream failed");
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    return job.Bytes;
}

namespace {

int OpusWrite(void* User, const unsigned char* Bytes, opus_int32 Length) {
    Append(*static_cast<std::vector<uint8_t>*>(User), Bytes, static_cast<size_t>(Length));
    return 0;
}

// The vector belongs to the caller, so there is nothing to close; 0 reports success.
int OpusClose(void*) {
    return 0;
}

int OpusRead(void* Stream, unsigned char* Buffer, int Bytes) {
    auto* s = static_cast<TMemorySource*>(Stream);
    const size_t n = std::min(static_cast<size_t>(Bytes), s->Bytes.size() - s->Position);
    std::memcpy(Buffer, s->Bytes.data() + s->Position, n);
    s->Position += n;
    return static_cast<int>(n);
}

int OpusSeek(void* Stream, opus_int64 Offset, int Whence) {
    return MemorySeek(Stream, Offset, Whence);
}

opus_int64 OpusTell(void* Stream) {
    return MemoryTell(Stream);
}

} // namespace

void PlainOpusEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out) {
    Out.clear();
    OggOpusComments* comments = ope_comments_create();
    const OpusEncCallbacks callbacks{OpusWrite, OpusClose};
    int error = 0;
    // Mapping family 0 is the plain mono or stereo layout. &Out comes back to OpusWrite as its
    // User pointer.
    OggOpusEnc* encoder = ope_encoder_create_callbacks(&callbacks, &Out, comments, SampleRate, 2, 0, &error);
    if (encoder == nullptr)
        throw std::runtime_error("ope_encoder_create_callbacks failed");
    ope_encoder_ctl(encoder, OPUS_SET_BITRATE(128000));
    ope_encoder_ctl(encoder, OPUS_SET_VBR(1));
    ope_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(0));
    ope_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10));
    static std::array<opus_int16, 2 * FlacOpusChunkFrames> samples;
    const auto frames = static_cast<int32_t>(Pcm.size() / 4);
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(FlacOpusChunkFrames, frames - done);
        const uint8_t* pcm = Pcm.data() + static_cast<size_t>(done) * 4;
        for (int32_t i = 0; i < 2 * n; ++i)
            samples[static_cast<size_t>(i)] = GetSample16(pcm + 2 * i);
        ope_encoder_write(encoder, samples.data(), n);
        done += n;
    }
    // Encodes what libopusenc still holds and writes the final page. Destroying the encoder
    // without it would lose the end of the music.
    ope_encoder_drain(encoder);
    ope_encoder_destroy(encoder);
    ope_comments_destroy(comments);
}

int64_t PlainOpRead(const std::vector<uint8_t>& Opus) {
    // An Opus packet lasts at most 120 ms, which is 5760 samples per channel at 48 kHz, so one
    // read can always take a whole packet.
    static std::array<opus_int16, 5760 * 2> pcm;
    static std::array<uint8_t, 5760 * 4> bytes;
    TMemorySource source{Opus};
    const OpusFileCallbacks callbacks{OpusRead, OpusSeek, OpusTell, nullptr};
    OggOpusFile* file = op_open_callbacks(&source, &callbacks, nullptr, 0, nullptr);
    if (file == nullptr)
        throw std::runtime_error("op_open_callbacks failed");
    int64_t total = 0;
    for (;;) {
        // The size passed counts values over both channels, but the result counts samples per
        // channel. The code below assumes stereo: n = 960 means 1920 values and 3840 bytes.
        const int n = op_read(file, pcm.data(), static_cast<int>(pcm.size()), nullptr);
        if (n == OP_HOLE)
            continue;
        if (n <= 0)
            break;
        for (int i = 0; i < 2 * n; ++i)
            PutSample16(&bytes[static_cast<size_t>(2 * i)], pcm[static_cast<size_t>(i)]);
        // Nothing reads the converted bytes, so this keeps the compiler from removing the
        // conversion whose time is to be measured.
        benchmark::DoNotOptimize(bytes.data());
        total += 4 * n;
    }
    op_free(file);
    return total;
}

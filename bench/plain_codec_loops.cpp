#include "plain_codec_loops.h"

#include "codecs/bindings/mad_fixed.h"
#include "codecs/mp3_to_wav.h"
#include "wav/riff_chunks.h"

#include <lame/lame.h>
#include <mad.h>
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

void Append(std::vector<uint8_t>& Out, const void* Bytes, size_t Count) {
    const auto* p = static_cast<const uint8_t*>(Bytes);
    Out.insert(Out.end(), p, p + Count);
}

} // namespace

void PlainLameEncode(const std::vector<uint8_t>& Pcm, int32_t SampleRate, std::vector<uint8_t>& Out) {
    static std::array<unsigned char, 17440> mp3;
    Out.clear();
    const auto frames = static_cast<int32_t>(Pcm.size() / 4);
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
        const int r = lame_encode_buffer_interleaved(h, const_cast<short*>(samples + 2 * done), n, mp3.data(),
                                                     static_cast<int>(mp3.size()));
        if (r < 0)
            throw std::runtime_error("lame_encode_buffer_interleaved failed");
        Append(Out, mp3.data(), static_cast<size_t>(r));
        done += n;
    }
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
    const size_t tag = lame_get_lametag_frame(h, mp3.data(), mp3.size());
    if (tag > 0 && tag <= mp3.size() && tag <= Out.size())
        std::memcpy(Out.data(), mp3.data(), tag);
    lame_close(h);
}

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
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    auto writePage = [&] {
        Append(Out, og.header, static_cast<size_t>(og.header_len));
        Append(Out, og.body, static_cast<size_t>(og.body_len));
    };
    while (ogg_stream_flush(&os, &og) != 0)
        writePage();
    bool eos = false;
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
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
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int32_t i = 0; i < n; ++i) {
            buffer[0][i] = pcm[2 * (done + i)] / 32768.0f;
            buffer[1][i] = pcm[2 * (done + i) + 1] / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, n);
        drain();
        done += n;
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

namespace {

struct TMadJob {
    const unsigned char* Data;
    size_t Size;
    bool Fed = false;
    std::vector<uint8_t>* Out;
    std::array<uint8_t, 1152 * 4> Frame{};
    int32_t Channels = 0;
    int32_t Rate = 0;
};

mad_flow MadInput(void* Data, mad_stream* Stream) {
    auto* job = static_cast<TMadJob*>(Data);
    if (job->Fed)
        return MAD_FLOW_STOP;
    job->Fed = true;
    mad_stream_buffer(Stream, job->Data, job->Size);
    return MAD_FLOW_CONTINUE;
}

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

mad_flow MadError(void*, mad_stream*, mad_frame*) {
    return MAD_FLOW_CONTINUE;
}

} // namespace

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
    std::memset(data.get() + size, 0, MAD_BUFFER_GUARD);

    Out.assign(WavHeaderSize, 0);
    TMadJob job{data.get(), size + MAD_BUFFER_GUARD, false, &Out};
    mad_decoder decoder;
    mad_decoder_init(&decoder, &job, MadInput, nullptr, nullptr, MadOutput, MadError, nullptr);
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);

    const auto dataSize = static_cast<uint32_t>(Out.size() - WavHeaderSize);
    uint8_t* h = Out.data();
    std::memcpy(h, "RIFFxxxxWAVEfmt ", 16);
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

struct TMemorySource {
    const std::vector<uint8_t>& Bytes;
    size_t Position = 0;
};

size_t MemoryRead(void* Destination, size_t Size, size_t Count, void* Source) {
    auto* s = static_cast<TMemorySource*>(Source);
    const size_t n = std::min(Size * Count, s->Bytes.size() - s->Position);
    std::memcpy(Destination, s->Bytes.data() + s->Position, n);
    s->Position += n;
    return Size == 0 ? 0 : n / Size;
}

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
    if (ov_open_callbacks(&source, &vf, nullptr, 0, {MemoryRead, MemorySeek, nullptr, MemoryTell}) != 0)
        throw std::runtime_error("ov_open_callbacks failed");
    int64_t total = 0;
    int section = 0;
    for (;;) {
        const long n = ov_read(&vf, buffer.data(), PieceSize, 0, 2, 1, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ov_clear(&vf);
    return total;
}

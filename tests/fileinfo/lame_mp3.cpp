/*
 * Encodes 16-bit samples to a complete MP3 in memory through LAME. The options go into a fresh
 * encoder, lame_init_params settles them, and encode and flush then fill one buffer that is cut to
 * the bytes written. A Xing header is laid over the start last of all.
 */
#include "lame_mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

std::vector<uint8_t> LameMp3(const std::vector<int16_t>& Pcm, const TLameOptions& Options) {
    const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> flags(lame_init(), lame_close);
    lame_global_flags* gf = flags.get();
    lame_set_in_samplerate(gf, Options.SampleRate);
    // Left unset, LAME may choose a lower output rate to suit the bitrate and resample.
    lame_set_out_samplerate(gf, Options.SampleRate);
    lame_set_num_channels(gf, Options.Channels);
    lame_set_mode(gf, Options.Channels == 1 ? MONO : JOINT_STEREO);
    lame_set_write_id3tag_automatic(gf, 0);
    lame_set_bWriteVbrTag(gf, Options.XingHeader ? 1 : 0);
    if (Options.Vbr) {
        lame_set_VBR(gf, vbr_default);
        lame_set_VBR_q(gf, Options.VbrQuality);
    } else {
        lame_set_VBR(gf, vbr_off);
        lame_set_free_format(gf, Options.FreeFormat ? 1 : 0);
        lame_set_brate(gf, Options.Bitrate);
    }
    if (lame_init_params(gf) < 0)
        throw std::runtime_error("LAME refused the options");

    const int frames = static_cast<int>(Pcm.size()) / Options.Channels;
    // LAME's worst case is 1.25 bytes a sample plus 7200; the rest leaves room for the flush.
    // 44100 frames give 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<uint8_t> mp3(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    int written;
    if (Options.Channels == 1) {
        written =
            lame_encode_buffer(gf, Pcm.data(), Pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    } else {
        // The interleaved call takes a non-const pointer, hence the copy; its count is samples per
        // channel, not the vector's size.
        std::vector<short> interleaved(Pcm.begin(), Pcm.end());
        written = lame_encode_buffer_interleaved(gf, interleaved.data(), frames, mp3.data(),
                                                 static_cast<int>(mp3.size()));
    }
    if (written < 0)
        throw std::runtime_error("LAME could not encode");
    const int flushed = lame_encode_flush(gf, mp3.data() + written, static_cast<int>(mp3.size()) - written);
    if (flushed < 0)
        throw std::runtime_error("LAME could not flush");
    mp3.resize(static_cast<size_t>(written) + static_cast<size_t>(flushed));
    if (Options.XingHeader) {
        // The first frame LAME wrote is a placeholder for the header it can only fill in now.
        std::vector<uint8_t> header(2880);
        const size_t size = lame_get_lametag_frame(gf, header.data(), header.size());
        if (size == 0 || size > mp3.size())
            throw std::runtime_error("LAME gave no Xing header");
        std::copy_n(header.begin(), size, mp3.begin());
    }
    return mp3;
}

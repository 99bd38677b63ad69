// TOpusIn: the Ogg Opus source, decoding a file or a caller's stream with opusfile into 16-bit interleaved
// PCM at 48000 Hz, one to eight channels in the pipeline's (WAV) channel order; seekable for sample ranges.
#pragma once

#include "codecs/bindings/opusfile_library.h"
#include "codecs/codec_file_in.h"

#include <array>
#include <cstdint>
#include <string>

class TOpusIn : public TCodecFileIn {
public:
    explicit TOpusIn(TComponent* AOwner);
    ~TOpusIn() override;

protected:
    void CheckLibraries() override;
    std::string StartDecoder() override;
    void StopDecoder() override;
    bool SeekDecoder(int64_t Frame) override;
    // Raises on damaged data.
    void FillBuffer() override;

private:
    static int ReadCallback(void* Stream, unsigned char* Buffer, int Bytes);
    static int SeekCallback(void* Stream, opus_int64 Offset, int Whence);
    static opus_int64 TellCallback(void* Stream);

    // 120 ms at 48000 Hz in eight channels: the most one packet decodes to.
    static constexpr int32_t MaxSamples = 5760 * 8;

    std::array<opus_int16, MaxSamples> FDecoded;
    // FDecoded as little-endian bytes in WAV channel order.
    std::array<uint8_t, size_t{2} * MaxSamples> FReadBuffer;
    OggOpusFile* FDecoder = nullptr;
};

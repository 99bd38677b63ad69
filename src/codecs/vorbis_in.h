// TVorbisIn: the Ogg Vorbis source, decoding a file or a caller's stream into 16-bit interleaved PCM through
// libvorbisfile, which reads the bytes through the component's own callbacks.
#pragma once

#include "codecs/bindings/vorbisfile_library.h"
#include "codecs/codec_file_in.h"
#include "codecs/rate_change.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The stream's decoded length in bytes of 16-bit PCM as its granule positions claim it, or -1 when the claim
// cannot be true: negative, or more audio than RawBytes of stream can carry (a packet takes a byte at least
// and gives at most 4096 frames).
int64_t ClaimedPcmBytes(int64_t Frames, int32_t Channels, int64_t RawBytes);

class TVorbisIn : public TCodecFileIn {
public:
    explicit TVorbisIn(TComponent* AOwner);
    ~TVorbisIn() override;

protected:
    std::string StartDecoder() override;
    void StopDecoder() override;
    bool SeekDecoder(int64_t Frame) override;
    // Decodes into the read buffer until it is full, the data ends or a sample range's Size is reached.
    void FillBuffer() override;

private:
    static size_t ReadCallback(void* Destination, size_t ElementSize, size_t Count, void* Source);
    static int SeekCallback(void* Source, ogg_int64_t Offset, int Origin);
    static long TellCallback(void* Source);

    // Why the links of a chained stream cannot be joined in the first link's layout; empty when they can.
    std::string LinkMismatch();
    // Decodes one piece to Out, in WAV channel order; the library's result when nothing came.
    long DecodePiece(uint8_t* Out, int32_t Room);
    // The same for a chain whose links differ: each piece is mixed to the first link's channels and
    // resampled to its rate on the way.
    long DecodeJoinedPiece(uint8_t* Out, int32_t Room);
    // Once the decode has passed the length the stream claimed, the length is estimated anew from the share
    // of the stream read so far.
    void ReestimateSize(int64_t Decoded);

    static constexpr int32_t ReadBufferSize = 8192;

    std::array<uint8_t, ReadBufferSize> FReadBuffer;
    int64_t FRawSize = 0;
    // A chain whose links differ in rate or channels: the pieces in the first link's layout wait in
    // FJoined (read from FJoinedRead on) until they are handed out.
    std::unique_ptr<TRateChange> FRateChange;
    std::array<uint8_t, ReadBufferSize> FLinkPiece;
    std::array<uint8_t, size_t{2} * ReadBufferSize> FMixedPiece;
    TMemoryStream FJoined;
    int64_t FJoinedRead = 0;
    OggVorbis_File FDecoder{};
    // A refused stream leaves FDecoder unopened.
    bool FDecoderOpen = false;
    int CurrentSection = -1;
};

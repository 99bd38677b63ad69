// TFLACIn: the FLAC source, decoding a file or a caller's stream with libFLAC's stream decoder into
// interleaved PCM of 16 bits or of the stream's own size; 4 to 32 bits and 1 to 8 channels, seekable for
// sample ranges.
#pragma once

#include "codecs/bindings/flac_library.h"
#include "codecs/codec_file_in.h"
#include "fileinfo/flac_frame_scan.h"
#include "pipeline/sample_reduction.h"

#include <cstdint>
#include <string>
#include <vector>

class TFLACIn : public TCodecFileIn {
public:
    explicit TFLACIn(TComponent* AOwner);
    ~TFLACIn() override;

    // Raises EAudioException when libFLAC is missing or the source cannot be opened or decoded.
    void BeginReading() override;

    // Bits per sample the stream itself holds (4 to 32).
    int32_t StreamBitsPerSample();
    // False (the default): the samples are handed on as 16-bit, wider ones reduced with dither. True: in
    // the stream's own size rounded up to whole bytes (8, 16, 24 or 32 bits), exactly. Ignored during a run.
    bool KeepSampleSize() const noexcept { return FKeepSampleSize; }
    void SetKeepSampleSize(bool Value);

protected:
    void CheckLibraries() override;
    std::string StartDecoder() override;
    void StopDecoder() override;
    bool SeekDecoder(int64_t Frame) override;
    void ForgetParameters() override;
    // Decodes frames until one gives data or the data ends; raises on damaged data and on a stream that
    // ends before the sample count its header gives.
    void FillBuffer() override;

private:
    static FLAC__StreamDecoderReadStatus ReadCallback(const FLAC__StreamDecoder*, FLAC__byte Buffer[],
                                                      size_t* Bytes, void* Client);
    static FLAC__StreamDecoderSeekStatus SeekCallback(const FLAC__StreamDecoder*, FLAC__uint64 Offset,
                                                      void* Client);
    static FLAC__StreamDecoderTellStatus TellCallback(const FLAC__StreamDecoder*, FLAC__uint64* Offset,
                                                      void* Client);
    static FLAC__StreamDecoderLengthStatus LengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* Length,
                                                          void* Client);
    static FLAC__bool EofCallback(const FLAC__StreamDecoder*, void* Client);
    static FLAC__StreamDecoderWriteStatus WriteCallback(const FLAC__StreamDecoder*, const FLAC__Frame* Frame,
                                                        const FLAC__int32* const Buffer[], void* Client);
    static void MetadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* Metadata,
                                 void* Client);
    static void ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus Status,
                              void* Client);

    // Estimates the length of a stream whose header gives no sample count from its last frame.
    void MeasureLength();
    FLAC__StreamDecoder* FDecoder = nullptr;
    // The frame decoded last, as 16-bit interleaved PCM, FFrameEnd bytes of it.
    std::vector<uint8_t> FFrame;
    size_t FFrameEnd = 0;
    int32_t FStreamBits = 0;
    bool FSizeKnown = false;
    bool FKeepSampleSize = false;
    TFlacStreamShape FShape;
    // Samples wider than 16 bits are reduced with dither, the same for every opening.
    TSampleReduction FReduction;
    // Why the stream cannot be decoded further in this opening, empty while it can.
    std::string FDecodeError;
    // Damage was reported since the last frame decoded; the decoder lost sync since then; a seek runs.
    bool FDamageSinceFrame = false;
    bool FSyncLost = false;
    bool FSeeking = false;
    // The sample the next frame should start at; -1 after a seek, until a frame tells.
    int64_t FNextSample = 0;
};

// TFLACIn: the FLAC source, decoding a file or a caller's stream with libFLAC's stream decoder into 16-bit
// interleaved PCM; 8 to 32 bits and 1 to 8 channels, seekable for sample ranges.
#pragma once

#include "codecs/bindings/flac_library.h"
#include "pipeline/audio_input.h"
#include "pipeline/sample_reduction.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class TFLACIn : public TAudioFileIn {
public:
    explicit TFLACIn(TComponent* AOwner);
    ~TFLACIn() override;

    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    // Raises EAudioException when libFLAC is missing or the source cannot be opened or decoded.
    void BeginReading() override;

    // Bits per sample the stream itself holds (4 to 32); what it hands on is always 16-bit.
    int32_t StreamBitsPerSample();

protected:
    // A source that cannot be opened or that is not FLAC is not counted as open and reports 0 for every
    // parameter.
    void OpenSource() override;
    void CloseSource() override;
    // Raises EAudioException when the stream cannot be positioned there.
    void SeekToSample(int64_t Frame) override;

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

    // Opens the decoder over FSource and reads the metadata; the reason when the stream is refused.
    std::string StartDecoder();
    void StopDecoder();
    void ForgetParameters();
    // "The file "<name>"" or "The FLAC stream", to begin a message with.
    std::string SourceText() const;
    // Decodes frames until one gives data or the data ends; raises on damaged data and on a stream that
    // ends before the sample count its header gives.
    void DecodeFrame();
    // Raises what a callback caught, after the library call it interrupted has returned.
    void RaiseCallbackError();

    FLAC__StreamDecoder* FDecoder = nullptr;
    // The frame decoded last, as 16-bit interleaved PCM; FFrameStart is the next byte to hand out.
    std::vector<uint8_t> FFrame;
    size_t FFrameStart = 0;
    size_t FFrameEnd = 0;
    bool EndOfFile = false;
    int32_t FStreamBits = 0;
    bool FSizeKnown = false;
    // Samples wider than 16 bits are reduced with dither, the same for every opening.
    TSampleReduction FReduction;
    // The stream this opening reads: the assigned one, or FFile.
    TStream* FSource = nullptr;
    std::unique_ptr<TStream> FFile;
    // Why the last opening failed, for BeginReading to report.
    std::string FOpenFailure;
    // The first damage the decoder reported in this opening, empty when none.
    std::string FDecodeError;
    std::exception_ptr FCallbackError;
};

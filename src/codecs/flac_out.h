// TFLACOut: the FLAC encoder output (libFLAC's stream encoder, compression levels 0 to 8), writing a file or
// a caller's stream with a seek table and Vorbis comments; the sample count and MD5 signature are filled in
// when the run ends.
#pragma once

#include "codecs/bindings/flac_library.h"
#include "pipeline/audio_output.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class TFLACOut : public TAudioFileOut {
public:
    explicit TFLACOut(TComponent* AOwner);
    ~TFLACOut() override;

    // 0 (fastest) to 8 (smallest); other values are ignored. Default 5.
    int32_t CompressionLevel() const noexcept { return FCompressionLevel; }
    void SetCompressionLevel(int32_t Value);
    // NAME=VALUE lines written as the stream's Vorbis comments; cleared when a run ends, so they are set
    // again before every run. Change them only while the output is idle.
    std::vector<std::string>& Comments() noexcept { return FComments; }
    void SetComments(const std::vector<std::string>& Value);

    // Takes 8- or 16-bit PCM in 1 to 8 channels; anything else is refused before a file is made.
    TAcceptedInput AcceptedInput() const override;

protected:
    void CheckSetup() override;
    void ConfigureRun(TAudioInput& Input) override;
    void UndoStart() override;
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;

private:
    static FLAC__StreamEncoderWriteStatus WriteCallback(const FLAC__StreamEncoder*, const FLAC__byte Buffer[],
                                                        size_t Bytes, uint32_t, uint32_t, void* Client);
    static FLAC__StreamEncoderSeekStatus SeekCallback(const FLAC__StreamEncoder*, FLAC__uint64 Offset,
                                                      void* Client);
    static FLAC__StreamEncoderTellStatus TellCallback(const FLAC__StreamEncoder*, FLAC__uint64* Offset,
                                                      void* Client);

    void SetUpEncoder(TAudioInput& Input, int32_t Bits, int32_t Channels);
    // Raises what a callback caught, or the encoder's own failure, after a library call returned false.
    void RaiseEncoderError(const char* Doing);
    // Encodes the first Frames sample frames of PcmBlock.
    void EncodeBlock(int32_t Frames);
    void ReleaseRun();

    static constexpr int32_t PcmBlockSize = 65536;

    std::array<uint8_t, PcmBlockSize> PcmBlock;
    // PcmBlock's samples widened for the encoder; 8-bit input has the most samples per block.
    std::array<FLAC__int32, PcmBlockSize> FSamples;
    std::vector<std::string> FComments;
    int32_t FCompressionLevel = 5;
    bool EndOfStream = false;

    FLAC__StreamEncoder* FEncoder = nullptr;
    // The seek table and the comments, owned here for the encoder's run.
    std::array<FLAC__StreamMetadata*, 2> FMetadata{};
    std::exception_ptr FCallbackError;
    // Frame layout fixed when the encoder was set up; an input swapped in later cannot change it.
    int32_t FChannels = 0;
    int32_t FBytesPerSample = 0;
};

// TOpusOut: the Ogg Opus encoder output (libopusenc, which resamples any input rate to 48000 Hz itself):
// bitrate 6 to 510 kbit/s in VBR, constrained VBR or CBR, complexity 10, Vorbis comments; one to eight
// channels, written into a file or a caller's stream.
#pragma once

#include "codecs/bindings/opusenc_library.h"
#include "pipeline/audio_output.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

enum TOpusBitrateMode { obmVBR = 0, obmCVBR = 1, obmCBR = 2 };

class TOpusOut : public TAudioFileOut {
public:
    // The input rates the encoder takes; a start with another rate is refused with the reason.
    static constexpr int32_t MinSampleRate = 8000;
    static constexpr int32_t MaxSampleRate = 768000;

    explicit TOpusOut(TComponent* AOwner);
    ~TOpusOut() override;

    // kbit/s for all channels together, 6 to 510; other values are ignored. Default 128.
    int32_t Bitrate() const noexcept { return FBitrate; }
    void SetBitrate(int32_t Value);
    TOpusBitrateMode BitrateMode() const noexcept { return FBitrateMode; }
    void SetBitrateMode(TOpusBitrateMode Value);
    // NAME=VALUE lines written as the stream's comments; cleared when a run ends, so they are set again
    // before every run. Change them only while the output is idle.
    std::vector<std::string>& Comments() noexcept { return FComments; }
    void SetComments(const std::vector<std::string>& Value);
    // Serial number of the Ogg logical stream; two runs with the same serial write the same bytes.
    int32_t Serial() const noexcept { return FSerial; }
    void SetSerial(int32_t Value);

    // Takes 16-bit PCM in 1 to 8 channels at 8000 Hz or more; anything else is refused before a file is made.
    TAcceptedInput AcceptedInput() const override;

protected:
    void CheckSetup() override;
    void ConfigureRun(TAudioInput& Input) override;
    void UndoStart() override;
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;

private:
    static int WriteCallback(void* User, const unsigned char* Bytes, opus_int32 Length);
    static int CloseCallback(void* User);

    void SetUpEncoder(int32_t Channels, int32_t SampleRate);
    // Raises what the write callback caught, else the library's error, when Result is an error.
    void Check(int Result, const char* Doing);
    // Encodes the first Frames sample frames of PcmBlock.
    void EncodeBlock(int32_t Frames);
    void ReleaseRun();

    static constexpr int32_t PcmBlockSize = 65536;

    std::array<uint8_t, PcmBlockSize> PcmBlock;
    // PcmBlock's frames in the Opus channel order.
    std::array<opus_int16, PcmBlockSize / 2> FSamples;
    std::vector<std::string> FComments;
    int32_t FBitrate = 128;
    TOpusBitrateMode FBitrateMode = obmVBR;
    int32_t FSerial = 0;
    bool EndOfStream = false;

    OggOpusEnc* FEncoder = nullptr;
    OggOpusComments* FEncoderComments = nullptr;
    std::exception_ptr FCallbackError;
    // Frame layout fixed when the encoder was set up; an input swapped in later cannot change it.
    int32_t FChannels = 0;
    bool FWroteAudio = false;
};

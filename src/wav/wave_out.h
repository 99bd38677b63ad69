// TWaveOut: the pipeline output that writes RIFF WAVE files or memory streams, as PCM of 8 to 32 bits or
// 32-bit float (of any channel count; more than two channels or 16 bits as WAVE_FORMAT_EXTENSIBLE with a
// channel mask) or IMA ADPCM, new or appended to an existing
// file of the same format; a file whose data outgrows 4 GiB becomes RF64.
#pragma once

#include "fileinfo/wave_header.h"
#include "pipeline/audio_output.h"
#include "wav/ima_adpcm.h"
#include "wav/riff_chunks.h"

#include <array>
#include <memory>
#include <optional>

class TWaveOut : public TAudioFileOut {
public:
    explicit TWaveOut(TComponent* AOwner);
    ~TWaveOut() override;

    // wtPCM or wtDVIADPCM; other values, and any change during a run, are ignored.
    TWavType WavType() const noexcept { return FWavType; }
    void SetWavType(TWavType Value);
    // Bytes per IMA ADPCM block: a non-zero multiple of 4; ignored during a run.
    uint16_t BlockSize() const noexcept { return FBlockSize; }
    void SetBlockSize(uint16_t Value);
    // Stores the mode at any time.
    void SetFileMode(TFileOutputMode Value) override;
    // The speakers of the channels of a PCM file of more than two channels (WAVE_FORMAT_EXTENSIBLE's
    // mask); 0 takes the input's, or the usual layout of the channel count. Ignored during a run.
    uint32_t ChannelMask() const noexcept { return FChannelMask; }
    void SetChannelMask(uint32_t Value);
    // 32-bit input is IEEE float rather than integer PCM (the input's bytes are written as they are).
    // Ignored during a run.
    bool FloatSamples() const noexcept { return FFloatSamples; }
    void SetFloatSamples(bool Value);

protected:
    // The start writes the header, or checks the existing file when appending; a run it cannot write is
    // refused with an EAudioException.
    void CheckSetup() override;
    void CheckInput(TAudioInput& Input) override;
    // The file named by FileName (created, emptied or kept for appending) or the assigned stream. A file
    // made here is left in place by a refused start.
    void OpenDestination(bool& Created) override;
    void ConfigureRun(TAudioInput& Input) override;
    void UndoStart() override;
    // One chunk of PCM, or one IMA ADPCM block; errors of the input, the encoding or the destination
    // end the run.
    bool WriteNextChunk(bool Abort) override;
    // Writes the real sizes (and IMA frame count) into the header, releases the destination and ends the
    // input's run; a second call after a failure does nothing more.
    void CloseOutput() override;

    static constexpr int32_t ChunkBufferSize = 16384;
    std::array<uint8_t, ChunkBufferSize> ChunkBuffer{};
    bool EndOfInput = false;
    TWavType ExistingWavType = wtUnsupported;
    uint16_t ExistingChannels = 0;
    uint32_t ExistingSampleRate = 0;
    uint16_t ExistingBitsPerSample = 0;
    int64_t FactValuePos = -1;
    int64_t DataSizePos = -1;
    int64_t DataStart = -1;

private:
    // The header or the append position, once the destination is open and the input has begun.
    void StartFile(TAudioInput& Input);
    void ReadExistingHeader();
    void WriteImaHeader(TAudioInput& Input);
    void CompleteHeader();
    bool WritePcmChunk();
    bool WriteImaBlock();

    TWavType FWavType = wtPCM;
    uint16_t FBlockSize = 512;
    uint32_t FChannelMask = 0;
    bool FFloatSamples = false;
    std::array<TImaChannel, 2> FIma{};

    // What has gone into the run's destination.
    bool FAppending = false;
    // The header of the run's file: written at the start, or found in the file appended to.
    std::optional<TWaveHeaderWriter> FHeader;
    int32_t FChannels = 0;
    int32_t FBlockAlign = 0;
    int32_t FSamplesPerBlock = 0;
    int64_t FDataBytes = 0;
    int64_t FInputBytes = 0;

    // The 16-bit input of one IMA block (up to 2 x 32761 mono samples or 65521 stereo frames) and the block.
    std::array<uint8_t, 262144> FImaInput{};
    std::array<uint8_t, 65536> FBlock{};
};

// TWaveIn: the pipeline source for RIFF WAVE files and memory streams holding them; delivers PCM, decoding
// IMA and Microsoft ADPCM block by block while it reads and MPEG layer 3 data as a whole when it opens.
#pragma once

#include "pipeline/audio_input.h"
#include "wav/ima_adpcm.h"
#include "wav/ms_adpcm.h"
#include "wav/riff_chunks.h"

#include <array>
#include <memory>
#include <string>

class TWaveIn : public TAudioFileIn {
public:
    explicit TWaveIn(TComponent* AOwner);
    ~TWaveIn() override;

    // As for every file input, and then refuses a source it cannot deliver (not a WAV file, an unsupported
    // format or layout) with an EAudioException saying why, after closing it again.
    void BeginReading() override;
    // PCM as stored, or decoded ADPCM, at most 16384 bytes per refill; with Loop the data starts over.
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;

    // The kind the last header walk found; wtUnsupported also for files whose layout cannot be delivered.
    TWavType WavType() const noexcept { return FWavType; }

protected:
    void OpenSource() override;
    void CloseSource() override;
    // Positions at the frame (PCM, decoded MPEG layer 3) or at the start of the block holding it (ADPCM).
    void SeekToSample(int64_t Frame) override;

    static constexpr int32_t DataBufferSize = 16384;

    std::array<uint8_t, DataBufferSize> DataBuffer{};
    uint16_t BlockAlign = 0;
    uint16_t SamplesPerBlock = 0;
    int32_t FactSamples = 0;
    uint16_t CoefCount = 0;
    TMsCoefs Coefs{};
    // Offset of the first data byte from where the header walk began.
    uint16_t DataOffset = 0;

private:
    // Takes what the walk found into the fields; a source that cannot be delivered becomes wtUnsupported
    // with every parameter 0 and the reason kept for BeginReading.
    void TakeHeader(const TWaveHeader& Header);
    void Refuse(std::string Reason);
    // MPEG layer 3 data: the set-up when the source opens and its undoing at the last close.
    void SetUpAcmSource();
    void UndoAcmSource();

    // Fills DataBuffer from the source; false when the data has ended.
    bool Refill();
    // Reads one block, loads its channel headers and decodes it into DataBuffer; 0 when no block was left.
    int32_t DecodeImaBlock();
    int32_t DecodeMsBlock();
    // Reads up to BlockAlign bytes into FBlock, zeros in place of what the source lacks; false when none.
    bool ReadBlock();

    TWavType FWavType = wtUnsupported;
    std::string FUnsupportedReason;
    // The stream being read: the file OpenSource opened, the assigned stream, or DecodedStream.
    TStream* FSource = nullptr;
    std::unique_ptr<TFileStream> FFileStream;
    // The PCM WAV image of MPEG layer 3 data, read in place of the source while it is open.
    std::unique_ptr<TMemoryStream> DecodedStream;
    std::array<TImaChannel, 2> FIma{};
    std::array<TMsChannel, 2> FMs{};
    // One compressed block; BlockAlign is 16 bits wide.
    std::array<uint8_t, 65536> FBlock{};
};

// TWaveIn: the pipeline source for RIFF WAVE (and RF64) files and memory streams holding them; delivers PCM
// of every channel, passing 8- and 16-bit PCM through, reducing wider integer and float samples to 16 bits
// (or keeping 24- and 32-bit PCM and 32-bit float as they are),
// expanding A-law and mu-law, decoding IMA and Microsoft ADPCM block by block and MPEG layer 3 data frame by
// frame while it reads.
#pragma once

#include "pipeline/audio_input.h"
#include "pipeline/sample_reduction.h"
#include "wav/acm.h"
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
    // PCM of whole frames, at most 16384 bytes per refill; with Loop the data starts over.
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;

    // The kind the last header walk found; wtUnsupported also for files whose layout cannot be delivered.
    TWavType WavType() const noexcept { return FWavType; }
    // False (the default): 24- and 32-bit PCM and float samples are reduced to 16 bits. True: 24- and 32-bit
    // PCM and 32-bit float are delivered as they are stored (BitsPerSample 24 or 32). Ignored during a run.
    bool KeepSampleSize() const noexcept { return FKeepSampleSize; }
    void SetKeepSampleSize(bool Value);
    // The samples delivered are 32-bit IEEE float (kept as they are stored).
    bool FloatSamples();

protected:
    void OpenSource() override;
    void CloseSource() override;
    // Positions at the frame (PCM, decoded MPEG layer 3) or at the start of the block holding it (ADPCM).
    void SeekToSample(int64_t Frame) override;

    static constexpr int32_t DataBufferSize = 16384;

    std::array<uint8_t, DataBufferSize> DataBuffer{};
    uint16_t BlockAlign = 0;
    uint16_t SamplesPerBlock = 0;
    int64_t FactSamples = 0;
    uint16_t CoefCount = 0;
    TMsCoefs Coefs{};
    // Offset of the first data byte from where the header walk began, and its stream position.
    int64_t DataOffset = 0;
    int64_t DataStart = 0;

private:
    // Takes what the walk found into the fields; a source that cannot be delivered becomes wtUnsupported
    // with every parameter 0 and the reason kept for BeginReading.
    void TakeHeader(const TWaveHeader& Header);
    void Refuse(std::string Reason);
    // MPEG layer 3 data: the set-up when the source opens and its undoing at the last close.
    void SetUpAcmSource(const TWaveHeader& Header);
    void UndoAcmSource();
    // Starts decoding the MPEG layer 3 data from its first byte.
    void RestartAcmDecode();
    // The next PCM of MPEG layer 3 data into DataBuffer, at most Left bytes; 0 when it has ended.
    int32_t DecodeAcmPcm(int64_t Left);

    // Takes a PCM, float or companded layout; false (refused) when its sample size cannot be read.
    bool TakeSampleLayout(const TWaveHeader& Header);
    // TotalSamples, and Size for BytesPerSample bytes of each delivered sample.
    void SetFrames(int64_t Frames, int32_t BytesPerSample);

    // The data is whole frames of BlockAlign bytes (PCM, float, companded), not blocks.
    bool StoredAsFrames() const;
    // Fills DataBuffer from the source; false when the data has ended.
    bool Refill();
    // Whole stored frames into FBlock, converted to 16 bits into DataBuffer; the bytes made.
    int32_t ConvertFrames(int64_t Left);
    // Reads one block, loads its channel headers and decodes it into DataBuffer; 0 when no block was left.
    int32_t DecodeImaBlock();
    int32_t DecodeMsBlock();
    // Reads up to BlockAlign bytes into FBlock, zeros in place of what the source lacks; false when none.
    bool ReadBlock();

    TWavType FWavType = wtUnsupported;
    std::string FUnsupportedReason;
    // How stored samples become 16-bit ones: passed as they are (8 and 16 bits), reduced, or expanded.
    enum class TSampleCoding { AsStored, Reduced, ALaw, MuLaw };
    TSampleCoding FCoding = TSampleCoding::AsStored;
    bool FKeepSampleSize = false;
    TWideSampleFormat FWideFormat = TWideSampleFormat::Int24;
    TSampleReduction FReduction;
    // The stream being read: the file OpenSource opened or the assigned stream.
    TStream* FSource = nullptr;
    std::unique_ptr<TFileStream> FFileStream;
    // The decoding of MPEG layer 3 data while the source is open, the bytes of its data chunk, and the PCM
    // still to pass over to reach the frame sought.
    std::unique_ptr<TMpegToPcm> FMpegPcm;
    int64_t FMpegBytes = 0;
    int64_t FSkipBytes = 0;
    std::array<TImaChannel, 2> FIma{};
    std::array<TMsChannel, 2> FMs{};
    // One compressed block (BlockAlign is 16 bits wide), or stored frames on their way to 16 bits.
    std::array<uint8_t, 65536> FBlock{};
};

#include "wav/wave_in.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cstring>
#include <limits>

TWaveIn::TWaveIn(TComponent* AOwner) : TAudioFileIn(AOwner) {}

TWaveIn::~TWaveIn() = default;

void TWaveIn::OpenSource() {
    std::lock_guard lock(FOpenLock);
    if (OpenCount > 0) {
        ++OpenCount;
        return;
    }
    FWavType = wtUnsupported;
    if (!StreamAssigned()) {
        FFileStream = std::make_unique<TFileStream>(FileName(), fmOpenRead | fmShareDenyWrite);
        FSource = FFileStream.get();
    } else {
        FSource = Stream();
    }
    TakeHeader(ReadWaveHeader(*FSource, {wtPCM, wtDVIADPCM, wtMSADPCM, wtACM}));
    ++OpenCount;
}

void TWaveIn::CloseSource() {
    std::lock_guard lock(FOpenLock);
    if (OpenCount == 1) {
        if (FWavType == wtACM)
            UndoAcmSource();
        if (FFileStream)
            FFileStream.reset();
        else if (StreamAssigned() && Stream() != nullptr)
            Stream()->SetPosition(0);
        FSource = nullptr;
    }
    if (OpenCount > 0)
        --OpenCount;
}

void TWaveIn::Refuse(std::string Reason) {
    FWavType = wtUnsupported;
    FUnsupportedReason = std::move(Reason);
    FileChannels = 0;
    FileSampleRate = 0;
    FileBitsPerSample = 0;
    TotalSamples = 0;
    FSize = 0;
}

void TWaveIn::TakeHeader(const TWaveHeader& Header) {
    FWavType = Header.WavType;
    FUnsupportedReason.clear();
    if (FWavType == wtUnsupported) {
        if (Header.FormatFound && WavTypeOfTag(Header.FormatTag()) == wtUnsupported)
            Refuse("The WAV file's audio format (format tag " + std::to_string(Header.FormatTag()) +
                   ") is not supported");
        else
            Refuse("The file is not a WAV file of a supported kind, or its header is damaged");
        return;
    }
    FileChannels = Header.Channels();
    FileSampleRate = static_cast<int32_t>(Header.SampleRate());
    FileBitsPerSample = Header.BitsPerSample();
    BlockAlign = Header.BlockAlign();
    DataOffset = static_cast<uint16_t>(Header.DataOffset);
    if (FWavType != wtACM && FileChannels != 1 && FileChannels != 2)
        return Refuse("WAV files with " + std::to_string(FileChannels) + " channels are not supported");

    switch (FWavType) {
    case wtPCM: {
        if (FileBitsPerSample != 8 && FileBitsPerSample != 16)
            return Refuse("WAV files with " + std::to_string(FileBitsPerSample) +
                          " bits per sample are not supported");
        // A size that does not fit 31 bits is a placeholder (streamed or unfinished files): take the bytes
        // the source holds.
        int64_t size = Header.DataSize;
        if (size > std::numeric_limits<int32_t>::max())
            size = std::min<int64_t>(FSource->Size() - Header.DataStart, std::numeric_limits<int32_t>::max());
        FSize = static_cast<int32_t>(size);
        TotalSamples = FSize / (FileBitsPerSample / 8 * FileChannels);
        break;
    }
    case wtDVIADPCM:
    case wtMSADPCM: {
        SamplesPerBlock = Header.SamplesPerBlock();
        FactSamples = static_cast<int32_t>(Header.FactValue);
        int32_t frames = 0;
        if (FWavType == wtDVIADPCM) {
            if (ImaBlockUsable(BlockAlign, FileChannels))
                frames = ImaFramesPerBlock(BlockAlign, FileChannels);
        } else {
            CoefCount = Header.CoefCount();
            if (CoefCount >= 1 && CoefCount <= MsAdpcm::MaxCoefs &&
                MsBlockUsable(BlockAlign, SamplesPerBlock, FileChannels))
                frames = MsFramesPerBlock(SamplesPerBlock, FileChannels);
            for (int32_t i = 0; i < MsAdpcm::MaxCoefs; ++i)
                Coefs[i] =
                    i < CoefCount ? TMsCoefPair{Header.Coef(i, false), Header.Coef(i, true)} : TMsCoefPair{};
        }
        if (frames == 0 || frames * 2 * FileChannels > DataBufferSize)
            return Refuse("The ADPCM block layout of this WAV file is not supported");
        FileBitsPerSample = 16;
        TotalSamples = FactSamples;
        FSize = MulWrap32(MulWrap32(FactSamples, 2), FileChannels);
        break;
    }
    case wtACM:
        SetUpAcmSource();
        break;
    case wtUnsupported:
        break;
    }
}

void TWaveIn::BeginReading() {
    std::lock_guard lock(FOpenLock);
    TAudioFileIn::BeginReading();
    if (FWavType == wtUnsupported) {
        const std::string reason = FUnsupportedReason;
        EndReading();
        throw EAudioException(reason);
    }
}

void TWaveIn::SeekToSample(int64_t Frame) {
    std::lock_guard lock(FOpenLock);
    OpenSource();
    const int64_t frame = std::max<int64_t>(Frame, 0);
    switch (FWavType) {
    case wtPCM:
    case wtACM:
        FSource->SetPosition(DataOffset + frame * (FileBitsPerSample / 8) * FileChannels);
        break;
    case wtDVIADPCM:
    case wtMSADPCM: {
        // The frames a block really decodes to, which is what the "fmt " chunk states for a sound file.
        const int32_t perBlock = FWavType == wtDVIADPCM ? ImaFramesPerBlock(BlockAlign, FileChannels)
                                                        : MsFramesPerBlock(SamplesPerBlock, FileChannels);
        FSource->SetPosition(DataOffset + frame / perBlock * BlockAlign);
        break;
    }
    case wtUnsupported:
        break;
    }
    CloseSource();
}

int32_t TWaveIn::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    if (!Busy())
        throw EAudioException("The Stream is not opened");
    if (BufferEnd < BufferStart && !Refill()) {
        if (!Loop() || FWavType == wtUnsupported)
            return 0;
        EndReading();
        BeginReading();
        if (!Refill())
            return 0;
    }
    const int32_t count = std::max(std::min(BufferEnd - BufferStart + 1, BufferSize), 0);
    std::memcpy(Buffer, DataBuffer.data() + BufferStart - 1, static_cast<size_t>(count));
    BufferStart += count;
    FPosition += count;
    return count;
}

bool TWaveIn::Refill() {
    const int64_t left = static_cast<int64_t>(Size()) - Position();
    BufferStart = 1;
    BufferEnd = 0;
    int32_t n = 0;
    switch (FWavType) {
    case wtPCM:
    case wtACM:
        if (left > 0)
            n = FSource->Read(DataBuffer.data(),
                              static_cast<int32_t>(std::min<int64_t>(left, DataBufferSize)));
        break;
    case wtDVIADPCM:
        if (left > 0)
            n = DecodeImaBlock();
        break;
    case wtMSADPCM:
        if (left > 0)
            n = DecodeMsBlock();
        break;
    case wtUnsupported:
        break;
    }
    // Exactly Size bytes are delivered: what follows "data", and the padding of a last ADPCM block beyond
    // the frames "fact" counts, is not audio.
    BufferEnd = static_cast<int32_t>(std::min<int64_t>(std::max(n, 0), left));
    return BufferEnd > 0;
}

bool TWaveIn::ReadBlock() {
    const int32_t got = std::max(FSource->Read(FBlock.data(), BlockAlign), 0);
    std::fill(FBlock.begin() + got, FBlock.begin() + BlockAlign, 0);
    return got > 0;
}

int32_t TWaveIn::DecodeImaBlock() {
    if (!ReadBlock())
        return 0;
    auto takeHeader = [](TImaChannel& Channel, const uint8_t* Header) {
        Channel.Predictor = GetSample16(Header);
        Channel.StepIndex = std::min<uint8_t>(Header[2], ImaAdpcm::MaxStepIndex);
    };
    takeHeader(FIma[0], FBlock.data());
    if (FileChannels == 1)
        return DecodeImaMono(FBlock.data() + 4, BlockAlign, FIma[0], DataBuffer.data());
    takeHeader(FIma[1], FBlock.data() + 4);
    return DecodeImaStereo(FBlock.data() + 8, BlockAlign, FIma[0], FIma[1], DataBuffer.data());
}

int32_t TWaveIn::DecodeMsBlock() {
    if (!ReadBlock())
        return 0;
    const int32_t channels = FileChannels;
    const uint8_t* block = FBlock.data();
    for (int32_t c = 0; c < channels; ++c) {
        TMsChannel& state = FMs[c];
        // A pair beyond those the file carries falls back to the first.
        state.PredictorIndex = block[c] < CoefCount ? block[c] : 0;
        state.Delta = GetSample16(block + channels + 2 * c);
        state.Sample1 = GetSample16(block + 3 * channels + 2 * c);
        state.Sample2 = GetSample16(block + 5 * channels + 2 * c);
    }
    const uint8_t* codes = block + MsAdpcm::HeaderBytes * channels;
    if (channels == 1)
        return DecodeMsMono(codes, SamplesPerBlock, Coefs, FMs[0], DataBuffer.data());
    return DecodeMsStereo(codes, SamplesPerBlock, Coefs, FMs[0], FMs[1], DataBuffer.data());
}

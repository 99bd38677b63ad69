#include "wav/wave_out.h"

#include "pipeline/channel_layout.h"
#include "platform/numbers.h"

#include <algorithm>
#include <filesystem>
#include <limits>

TWaveOut::TWaveOut(TComponent* AOwner) : TAudioFileOut(AOwner) {}

TWaveOut::~TWaveOut() {
    TerminateWorker();
}

void TWaveOut::SetWavType(TWavType Value) {
    if (!Busy() && (Value == wtPCM || Value == wtDVIADPCM))
        FWavType = Value;
}

void TWaveOut::SetBlockSize(uint16_t Value) {
    if (!Busy() && Value != 0 && Value % 4 == 0)
        FBlockSize = Value;
}

void TWaveOut::SetFileMode(TFileOutputMode Value) {
    FFileMode = Value;
}

void TWaveOut::SetChannelMask(uint32_t Value) {
    if (!Busy())
        FChannelMask = Value;
}

void TWaveOut::SetFloatSamples(bool Value) {
    if (!Busy())
        FFloatSamples = Value;
}

void TWaveOut::CheckSetup() {
    EndOfInput = false;
    FAppending = false;
    FHeader.reset();
    FDataBytes = 0;
    FInputBytes = 0;
    if (!StreamAssigned() && FileName().empty())
        throw EAudioException("File name is not assigned.");
}

void TWaveOut::CheckInput(TAudioInput&) {
    // The formats are checked once the destination is open: appending takes them from the existing file.
}

void TWaveOut::ConfigureRun(TAudioInput& Input) {
    StartFile(Input);
}

void TWaveOut::UndoStart() {
    try {
        EndInputRun();
    } catch (...) {
        // The refusal is what the caller needs to hear.
    }
    ReleaseDestination();
}

void TWaveOut::OpenDestination(bool&) {
    if (StreamAssigned()) {
        FDestination = Stream();
        return;
    }
    // An existing file is taken exclusively before anything in it changes: creating it would empty it even
    // while another reader (or this run's own source) holds it.
    std::error_code unknown; // a file whose existence cannot be told is left to the create's own error
    if (std::filesystem::exists(FileName(), unknown)) {
        FFile = std::make_unique<TFileStream>(FileName(), fmOpenReadWrite | fmShareExclusive);
        if (FileMode() == foRewrite && FFile->Size() > 0)
            FFile->SetSize(0);
    } else {
        FFile = std::make_unique<TFileStream>(FileName(), fmCreate | fmShareExclusive);
    }
    FDestination = FFile.get();
}

void TWaveOut::StartFile(TAudioInput& Input) {
    if (FileMode() == foAppend && FDestination->Size() > 0) {
        ReadExistingHeader();
        if (ExistingWavType != wtPCM && ExistingWavType != wtDVIADPCM)
            throw EAudioException("Cannot append data to this .wav file.");
        FWavType = ExistingWavType;
        FAppending = true;
    }
    const int32_t channels = Input.Channels();
    const int32_t rate = Input.SampleRate();
    const int32_t bits = Input.BitsPerSample();
    FChannels = channels;
    if (FWavType == wtPCM) {
        // The frame's bytes must fit the header's 16-bit block align.
        const bool sizeTaken = bits == 8 || bits == 16 || bits == 24 || bits == 32;
        const int64_t blockAlign = sizeTaken ? int64_t{bits / 8} * channels : 0;
        if (blockAlign < 1 || blockAlign > std::numeric_limits<uint16_t>::max() || rate < 1)
            throw EAudioException("The WAV writer takes 8-, 16-, 24- or 32-bit samples in frames of at most "
                                  "65535 bytes at a rate above 0 Hz; the input has " +
                                  std::to_string(bits) + "-bit samples in " + std::to_string(channels) +
                                  " channels at " + std::to_string(rate) + " Hz");
        FBlockAlign = static_cast<int32_t>(blockAlign);
        if (FAppending) {
            if (static_cast<uint32_t>(rate) != ExistingSampleRate || bits != ExistingBitsPerSample ||
                channels != ExistingChannels)
                throw EAudioException("Cannot append data in different audio format.");
            FDestination->Seek(0, TSeekOrigin::soEnd);
        } else {
            // The speakers set for this output, else those of the input, else the usual ones.
            uint32_t mask = FChannelMask != 0 ? FChannelMask : Input.ChannelMask();
            if (mask == 0)
                mask = DefaultChannelMask(channels);
            FHeader.emplace(TWaveFormatFields::Pcm(channels, rate, bits, mask, FFloatSamples && bits == 32));
            FHeader->Write(*FDestination, Input.Size(), 0);
        }
        return;
    }
    FBlockAlign = 2 * channels;
    if (bits != 16)
        throw EAudioException("Cannot encode 8 bit sound into ADPCM.");
    if (FAppending && (static_cast<uint32_t>(rate) != ExistingSampleRate || channels != ExistingChannels))
        throw EAudioException("Cannot append data in different audio format.");
    if (channels != 1 && channels != 2)
        throw EAudioException("IMA ADPCM is written from mono or stereo input only.");
    FSamplesPerBlock = ImaFramesPerBlock(FBlockSize, channels);
    // A block needs at least one code per channel, and its frame count must fit the 16-bit header field.
    if (!ImaBlockUsable(FBlockSize, channels) || FSamplesPerBlock < 2 ||
        FSamplesPerBlock > std::numeric_limits<uint16_t>::max())
        throw EAudioException("The block size " + std::to_string(FBlockSize) + " cannot be used for " +
                              (channels == 1 ? "mono" : "stereo") + " IMA ADPCM.");
    // Every run starts the step size afresh; each block header carries it, so any start decodes alike.
    FIma = {};
    if (FAppending)
        FDestination->Seek(0, TSeekOrigin::soEnd);
    else
        WriteImaHeader(Input);
}

void TWaveOut::ReadExistingHeader() {
    const TWaveHeader header = ReadWaveHeader(*FDestination);
    ExistingWavType = header.Rf64 ? wtUnsupported : WavTypeOf(header);
    if (ExistingWavType != wtPCM && ExistingWavType != wtDVIADPCM)
        ExistingWavType = wtUnsupported;
    // A header cut off inside the data size, or an IMA frame count with no room in "fact", cannot be
    // updated without overwriting bytes that are not those fields.
    if (header.DataSizePos + 4 > FDestination->Size() ||
        (ExistingWavType == wtDVIADPCM && header.FactValuePos < 0))
        ExistingWavType = wtUnsupported;
    if (ExistingWavType == wtUnsupported)
        return;
    ExistingChannels = header.Channels();
    ExistingSampleRate = header.SampleRate();
    ExistingBitsPerSample = header.BitsPerSample();
    FBlockSize = header.BlockAlign();
    FactValuePos = header.FactValuePos;
    DataSizePos = header.DataSizePos;
    DataStart = header.DataStart;
    FHeader.emplace(header);
}

void TWaveOut::WriteImaHeader(TAudioInput& Input) {
    const int64_t frames = std::max<int64_t>(Input.Size() / (Input.BitsPerSample() / 8) / FChannels, 0);
    const int64_t dataSize = (frames + FSamplesPerBlock - 1) / FSamplesPerBlock * FBlockSize;
    FHeader.emplace(TWaveFormatFields::ImaAdpcm(FChannels, Input.SampleRate(), FBlockSize, FSamplesPerBlock));
    FHeader->Write(*FDestination, dataSize, frames);
}

bool TWaveOut::WriteNextChunk(bool Abort) {
    if (!FActive)
        return true;
    if (Abort || EndOfInput)
        return false;
    return FWavType == wtPCM ? WritePcmChunk() : WriteImaBlock();
}

bool TWaveOut::WritePcmChunk() {
    const int32_t n = ReadInput(ChunkBuffer.data(), ChunkBufferSize);
    if (n <= 0)
        return false;
    FDestination->WriteBuffer(ChunkBuffer.data(), n);
    FDataBytes += n;
    return true;
}

bool TWaveOut::WriteImaBlock() {
    const int32_t need = FSamplesPerBlock * 2 * FChannels;
    int32_t got = 0;
    {
        // The whole block is read under one hold of the lock, so the input is never swapped inside a block.
        std::lock_guard guard(FInput.SwapLock());
        while (got < need) {
            TAudioInput* input = FInput.Get();
            const int32_t n = input != nullptr ? input->ReadData(FImaInput.data() + got, need - got) : 0;
            if (n <= 0) {
                EndOfInput = true;
                break;
            }
            got += n;
        }
    }
    if (got == 0)
        return false;
    FInputBytes += got;
    // A block the input filled only in part is completed with silence.
    std::fill(FImaInput.begin() + got, FImaInput.begin() + need, 0);
    FIma[0].Predictor = GetSample16(FImaInput.data());
    if (FChannels == 1) {
        EncodeImaMono(FImaInput.data() + 2, FBlockSize, FIma[0], FBlock.data());
    } else {
        FIma[1].Predictor = GetSample16(FImaInput.data() + 2);
        EncodeImaStereo(FImaInput.data() + 4, FBlockSize, FIma[0], FIma[1], FBlock.data());
    }
    FDestination->WriteBuffer(FBlock.data(), FBlockSize);
    FDataBytes += FBlockSize;
    return true;
}

void TWaveOut::CompleteHeader() {
    if (!FHeader)
        return;
    if (FAppending) {
        const int64_t data = FDestination->Seek(0, TSeekOrigin::soEnd) - DataStart;
        const int64_t frames = FWavType == wtDVIADPCM
                                   ? data / FBlockSize * ImaFramesPerBlock(FBlockSize, ExistingChannels)
                                   : (FBlockAlign > 0 ? data / FBlockAlign : 0);
        FHeader->Patch(*FDestination, data, frames);
    } else if (FWavType == wtPCM) {
        // The sizes of what was written, not what the input announced: an estimate or a stopped run
        // would otherwise leave a header that misdescribes the file.
        FHeader->Patch(*FDestination, FDataBytes, FBlockAlign > 0 ? FDataBytes / FBlockAlign : 0);
    } else {
        FHeader->Patch(*FDestination, FDataBytes, FInputBytes / 2 / FChannels);
    }
}

void TWaveOut::CloseOutput() {
    FinishThenRelease(
        [this] {
            if (FDestination != nullptr)
                CompleteHeader();
        },
        [this] {
            ReleaseDestination();
            EndInputRun();
        });
}

/*
 * Reads WAV files and delivers their samples through ReadData. Opening parses the header, and
 * TakeHeader either settles the layout and length or refuses the file with a reason that
 * BeginReading throws. ReadData then hands out DataBuffer and calls Refill when it is used up;
 * Refill copies stored frames, converts them, or decodes ADPCM or MPEG audio. Opens are counted,
 * so a short query can open a source that is already being read. Size and position are in bytes of
 * delivered audio, not of the file.
 */
#include "wav/wave_in.h"

#include "pipeline/channel_layout.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cstring>

namespace {

// G.711 expansion to 16-bit linear PCM, as the companding tables give it.
constexpr int16_t ExpandMuLaw(uint8_t Code) {
    // Mu-law codes are stored inverted. Code 0x00 gives u 0xFF and magnitude (0x78 + 0x84) << 7 =
    // 32256; taking off the bias of 0x84 leaves 32124, negative because the top bit of u is set.
    const int32_t u = static_cast<uint8_t>(~Code);
    const int32_t magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

constexpr int16_t ExpandALaw(uint8_t Code) {
    // The XOR undoes the inversion of every other bit. Code 0x2A becomes 0x7F: segment 7,
    // magnitude (240 + 264) << 6 = 32256, and a clear top bit makes it negative, the reverse of
    // mu-law.
    const int32_t a = Code ^ 0x55;
    const int32_t segment = (a & 0x70) >> 4;
    int32_t magnitude = (a & 0x0F) << 4;
    if (segment == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) != 0 ? magnitude : -magnitude);
}

template <int16_t (*Expand)(uint8_t)> constexpr std::array<int16_t, 256> ExpansionTable() {
    std::array<int16_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = Expand(static_cast<uint8_t>(i));
    return table;
}

constexpr auto MuLawTable = ExpansionTable<ExpandMuLaw>();
constexpr auto ALawTable = ExpansionTable<ExpandALaw>();

// Reads up to Count bytes, in as many reads as the stream needs; returns what came.
int32_t ReadUpTo(TStream& Stream, uint8_t* Bytes, int32_t Count) {
    int32_t done = 0;
    while (done < Count) {
        const int32_t got = Stream.Read(Bytes + done, Count - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

TWaveIn::TWaveIn(TComponent* AOwner) : TAudioFileIn(AOwner) {}

TWaveIn::~TWaveIn() = default;

// Only the first open touches the stream; nested ones just count. The lock must be one that a
// thread can take again, since FloatSamples and SeekToSample call this while holding it.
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
    TakeHeader(ReadWaveHeader(*FSource));
    // Counted last, so an open that throws is not counted. A refused file does count and needs its
    // CloseSource.
    ++OpenCount;
}

void TWaveIn::CloseSource() {
    std::lock_guard lock(FOpenLock);
    if (OpenCount == 1) {
        // The last close undoes the MPEG set-up while the source still exists, then closes a
        // stream opened here or rewinds one that was assigned.
        if (FMpegPcm)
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

// Leaves the source open but with no frames. The reason waits in FUnsupportedReason until
// BeginReading throws it.
void TWaveIn::Refuse(std::string Reason) {
    FWavType = wtUnsupported;
    FUnsupportedReason = std::move(Reason);
    FileChannels = 0;
    FileSampleRate = 0;
    FileBitsPerSample = 0;
    TotalSamples = 0;
    FileChannelMask = 0;
    SetFrames(0, 0);
}

void TWaveIn::SetFrames(int64_t Frames, int32_t BytesPerSample) {
    // The length is that of the delivered samples: 1000 stereo frames of 2 bytes make 4000.
    // FileChannels must be set first.
    FSize = Frames * BytesPerSample * FileChannels;
    TotalSamples = Frames;
}

void TWaveIn::TakeHeader(const TWaveHeader& Header) {
    FUnsupportedReason.clear();
    FWavType = wtUnsupported;
    if (!Header.DataFound) {
        if (!Header.WaveFound)
            return Refuse("The file is not a WAV file, or its header is damaged");
        return Refuse(Header.FormatFound ? "The WAV file has no \"data\" chunk after its \"fmt \" chunk"
                                         : "The WAV file has no \"fmt \" chunk before its audio data");
    }
    const uint16_t tag = Header.CodingTag();
    FWavType = WavTypeOfTag(tag);
    if (FWavType == wtUnsupported) {
        if (Header.Extensible())
            return Refuse("The WAV file's extensible sub-format is not supported");
        return Refuse("The WAV file's audio format (format tag " + std::to_string(Header.FormatTag()) +
                      ") is not supported");
    }
    FileChannels = Header.Channels();
    FileSampleRate = static_cast<int32_t>(std::min<uint32_t>(Header.SampleRate(), INT32_MAX));
    FileBitsPerSample = Header.BitsPerSample();
    BlockAlign = Header.BlockAlign();
    DataOffset = Header.DataOffset;
    DataStart = Header.DataStart;
    // The speaker of each channel, so that converters and writers keep every channel in its place.
    FileChannelMask = Header.Extensible() && Header.ChannelMask() != 0 ? Header.ChannelMask()
                                                                       : DefaultChannelMask(FileChannels);
    // Has to precede the layout checks, which divide by the channel count.
    if (FileChannels == 0)
        return Refuse("The WAV file's header gives 0 channels");
    // A refill holds whole frames of 16-bit samples.
    if (FileChannels * 2 > DataBufferSize)
        return Refuse("WAV files with " + std::to_string(FileChannels) + " channels are not supported");
    if (Header.SampleRate() == 0 || Header.SampleRate() > INT32_MAX)
        return Refuse("The WAV file's sample rate of " + std::to_string(Header.SampleRate()) +
                      " Hz cannot be used");

    switch (FWavType) {
    case wtPCM:
    case wtFloat:
    case wtALaw:
    case wtMuLaw:
        // TakeSampleLayout replaces FileBitsPerSample by the delivered width, so it must come
        // before SetFrames; it also refuses a BlockAlign of 0. The division drops an incomplete
        // last frame: 1001 bytes in blocks of 4 are 250 frames.
        if (TakeSampleLayout(Header))
            SetFrames(Header.DataBytes / BlockAlign, FileBitsPerSample / 8);
        break;
    case wtDVIADPCM:
    case wtMSADPCM: {
        if (FileChannels > 2)
            return Refuse("ADPCM WAV files with " + std::to_string(FileChannels) +
                          " channels are not supported");
        SamplesPerBlock = Header.SamplesPerBlock();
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
        // Refill decodes a whole block at once into DataBuffer, so the block's frames must fit in
        // it. An unusable layout has left frames at 0.
        if (frames == 0 || frames * 2 * FileChannels > DataBufferSize)
            return Refuse("The ADPCM block layout of this WAV file is not supported");
        FileBitsPerSample = 16;
        FactSamples = static_cast<int64_t>(std::min<uint64_t>(Header.StatedFrames(), INT64_MAX));
        SetFrames(AdpcmFrames(Header), 2);
        break;
    }
    case wtACM:
        SetUpAcmSource(Header);
        break;
    case wtUnsupported:
        break;
    }
}

bool TWaveIn::TakeSampleLayout(const TWaveHeader& Header) {
    // The container of each sample is the block align shared out over the channels; the bits per sample
    // may be fewer (20 bits in 3 bytes), and then the samples stand in the container's high bits.
    const int32_t container = BlockAlign % FileChannels == 0 ? BlockAlign / FileChannels : 0;
    const int32_t bits = FileBitsPerSample;
    // Also false for a BlockAlign that is 0 or does not divide evenly by the channels, as
    // container is then 0.
    const bool fits = container > 0 && bits > 0 && bits <= 8 * container;
    FCoding = TSampleCoding::AsStored;
    bool usable = false;
    switch (FWavType) {
    case wtPCM:
        usable = fits && container <= 4;
        // For example, 20-bit stereo with a BlockAlign of 6 has 3-byte containers and is read as
        // Int24.
        if (container == 3 || container == 4) {
            FCoding = TSampleCoding::Reduced;
            FWideFormat = container == 3 ? TWideSampleFormat::Int24 : TWideSampleFormat::Int32;
        }
        break;
    case wtFloat:
        usable = fits && (container == 4 || container == 8) && bits == 8 * container;
        FCoding = TSampleCoding::Reduced;
        FWideFormat = container == 4 ? TWideSampleFormat::Float32 : TWideSampleFormat::Float64;
        break;
    case wtALaw:
    case wtMuLaw:
        usable = fits && container == 1;
        FCoding = FWavType == wtALaw ? TSampleCoding::ALaw : TSampleCoding::MuLaw;
        break;
    default:
        break;
    }
    if (!usable) {
        Refuse("WAV files with " + std::to_string(bits) + " bits per sample in blocks of " +
               std::to_string(BlockAlign) + " bytes for " + std::to_string(Header.Channels()) +
               " channels are not supported");
        return false;
    }
    // Wide samples kept as they are stored, in refills of whole frames.
    const bool keep = FKeepSampleSize && BlockAlign <= DataBufferSize &&
                      (FWideFormat == TWideSampleFormat::Int24 || FWideFormat == TWideSampleFormat::Int32 ||
                       FWideFormat == TWideSampleFormat::Float32);
    // FWideFormat may still hold an earlier file's value when this one has 8-bit, 16-bit or
    // companded samples, so the coding is tested as well. Float64 is not kept and goes on to 16
    // bits.
    if (FCoding == TSampleCoding::Reduced && keep) {
        FCoding = TSampleCoding::AsStored;
        FileBitsPerSample = 8 * container;
        return true;
    }
    // What the pipeline receives: 8-bit PCM as it is, everything else as 16-bit samples.
    FileBitsPerSample = FCoding == TSampleCoding::AsStored && container == 1 ? 8 : 16;
    return true;
}

// Ignored while reading, because TakeHeader has already fixed the sample width by this flag; a
// change counts from the next header taken.
void TWaveIn::SetKeepSampleSize(bool Value) {
    std::lock_guard lock(FOpenLock);
    if (!Busy())
        FKeepSampleSize = Value;
}

bool TWaveIn::FloatSamples() {
    std::lock_guard lock(FOpenLock);
    // The kind is known only once the header is taken. If the source is already open, this just
    // raises the count.
    OpenSource();
    const bool floats = FWavType == wtFloat && FCoding == TSampleCoding::AsStored;
    CloseSource();
    return floats;
}

void TWaveIn::BeginReading() {
    std::lock_guard lock(FOpenLock);
    TAudioFileIn::BeginReading();
    if (FWavType == wtUnsupported) {
        const std::string reason = FUnsupportedReason;
        EndReading();
        throw EAudioException(reason);
    }
    // One FReduction serves all refills, so each run starts it afresh, each pass of a loop
    // included.
    FReduction.Restart();
}

void TWaveIn::SeekToSample(int64_t Frame) {
    std::lock_guard lock(FOpenLock);
    OpenSource();
    const int64_t frame = std::max<int64_t>(Frame, 0);
    if (FWavType == wtACM) {
        // Decoded anew from the start, passing over the PCM before the frame.
        RestartAcmDecode();
        FSkipBytes = frame * 2 * FileChannels;
    } else if (StoredAsFrames()) {
        FSource->SetPosition(DataStart + frame * BlockAlign);
    } else if (FWavType == wtDVIADPCM || FWavType == wtMSADPCM) {
        // The frames a block really decodes to, which is what the "fmt " chunk states for a sound file.
        const int32_t perBlock = FWavType == wtDVIADPCM ? ImaFramesPerBlock(BlockAlign, FileChannels)
                                                        : MsFramesPerBlock(SamplesPerBlock, FileChannels);
        // Decoding can begin only at a block header, so the division rounds down to the block
        // holding the frame. At 2041 frames per 1024-byte block, frame 5000 lies in block 2, 2048
        // bytes past DataStart.
        FSource->SetPosition(DataStart + frame / perBlock * BlockAlign);
    }
    CloseSource();
}

int32_t TWaveIn::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    if (!Busy())
        throw EAudioException("The Stream is not opened");
    // BufferStart and BufferEnd count from 1 and are both inclusive, so the buffer is empty when
    // the end lies before the start.
    if (BufferEnd < BufferStart && !Refill()) {
        if (!Loop() || FWavType == wtUnsupported)
            return 0;
        // A looping source starts over through a full end and begin. Only one retry is made, so
        // data that yields nothing returns 0 instead of looping forever.
        EndReading();
        BeginReading();
        if (!Refill())
            return 0;
    }
    // A caller may get less than it asked for before the end. With 4096 bytes buffered and 1000
    // asked, BufferStart goes from 1 to 1001. A negative BufferSize gives 0.
    const int32_t count = std::max(std::min(BufferEnd - BufferStart + 1, BufferSize), 0);
    std::memcpy(Buffer, DataBuffer.data() + BufferStart - 1, static_cast<size_t>(count));
    BufferStart += count;
    FPosition += count;
    return count;
}

bool TWaveIn::StoredAsFrames() const {
    return FWavType == wtPCM || FWavType == wtFloat || FWavType == wtALaw || FWavType == wtMuLaw;
}

bool TWaveIn::Refill() {
    const int64_t left = Size() - Position();
    BufferStart = 1;
    BufferEnd = 0;
    int32_t n = 0;
    if (FWavType == wtACM) {
        // Only a sample range bounds the decode; otherwise it runs to the end of the data, which the stated
        // length only estimates.
        const bool bounded = EndSample() != -1;
        n = DecodeAcmPcm(bounded ? left : DataBufferSize);
        if (!bounded && Position() + n > Size())
            FSize = Position() + n;
        BufferEnd = n;
        return n > 0;
    }
    if (left > 0 && StoredAsFrames()) {
        if (FCoding == TSampleCoding::AsStored)
            n = ReadUpTo(
                *FSource, DataBuffer.data(),
                static_cast<int32_t>(std::min<int64_t>(left, DataBufferSize - DataBufferSize % BlockAlign)));
        else
            n = ConvertFrames(left);
    } else if (left > 0 && FWavType == wtDVIADPCM) {
        n = DecodeImaBlock();
    } else if (left > 0 && FWavType == wtMSADPCM) {
        n = DecodeMsBlock();
    }
    // Exactly the run's bytes are delivered: what follows "data", and the padding of a last ADPCM block
    // beyond the frames counted, is not audio.
    BufferEnd = static_cast<int32_t>(std::min<int64_t>(std::max(n, 0), left));
    return BufferEnd > 0;
}

int32_t TWaveIn::ConvertFrames(int64_t Left) {
    const int32_t outFrame = 2 * FileChannels;
    // Limited by the audio left, the room for the output and the room for the input. For 24-bit
    // stereo with 400 bytes left, the first limit is 100 frames, read as 600 bytes and returned as
    // 400.
    const int64_t frames = std::min<int64_t>(
        {Left / outFrame, DataBufferSize / outFrame, static_cast<int64_t>(FBlock.size()) / BlockAlign});
    const int32_t got = ReadUpTo(*FSource, FBlock.data(), static_cast<int32_t>(frames) * BlockAlign);
    // A frame cut off by the end of the stream is dropped.
    const int32_t samples = got / BlockAlign * FileChannels;
    switch (FCoding) {
    case TSampleCoding::Reduced:
        FReduction.Reduce(FWideFormat, FBlock.data(), static_cast<size_t>(samples), DataBuffer.data());
        break;
    case TSampleCoding::ALaw:
    case TSampleCoding::MuLaw: {
        const auto& table = FCoding == TSampleCoding::ALaw ? ALawTable : MuLawTable;
        for (ptrdiff_t i = 0; i < samples; ++i)
            PutSample16(DataBuffer.data() + 2 * i, table[FBlock[i]]);
        break;
    }
    case TSampleCoding::AsStored:
        break;
    }
    return samples * 2;
}

bool TWaveIn::ReadBlock() {
    const int32_t got = ReadUpTo(*FSource, FBlock.data(), BlockAlign);
    // The decoders go through a full block whatever was read, so the rest is zeroed; otherwise
    // codes of the previous block would be decoded again.
    std::fill(FBlock.begin() + got, FBlock.begin() + BlockAlign, 0);
    return got > 0;
}

int32_t TWaveIn::DecodeImaBlock() {
    if (!ReadBlock())
        return 0;
    auto takeHeader = [](TImaChannel& Channel, const uint8_t* Header) {
        Channel.Predictor = GetSample16(Header);
        // The file's byte can be as high as 255, while StepTable ends at index 88.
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
    const ptrdiff_t channels = FileChannels;
    const uint8_t* block = FBlock.data();
    for (ptrdiff_t c = 0; c < channels; ++c) {
        TMsChannel& state = FMs[c];
        // A pair beyond those the file carries falls back to the first.
        state.PredictorIndex = block[c] < CoefCount ? block[c] : 0;
        // The header is grouped by field, not by channel. In stereo the predictor indexes are at
        // bytes 0 and 1, the deltas at 2 and 4, Sample1 at 6 and 8, Sample2 at 10 and 12, and the
        // codes start at 14.
        state.Delta = GetSample16(block + channels + 2 * c);
        state.Sample1 = GetSample16(block + 3 * channels + 2 * c);
        state.Sample2 = GetSample16(block + 5 * channels + 2 * c);
    }
    const uint8_t* codes = block + MsAdpcm::HeaderBytes * channels;
    if (channels == 1)
        return DecodeMsMono(codes, SamplesPerBlock, Coefs, FMs[0], DataBuffer.data());
    return DecodeMsStereo(codes, SamplesPerBlock, Coefs, FMs[0], FMs[1], DataBuffer.data());
}

#include "fileinfo/wave_header.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// "ds64": RIFF size, data size and frame count of 64 bits each, and an empty table of other chunks' sizes.
constexpr uint32_t Ds64BodySize = 28;

// A header built field by field, in order.
class THeaderBytes {
public:
    void Id(const char* Id) { Bytes.insert(Bytes.end(), Id, Id + 4); }
    void U16(uint16_t Value) {
        Bytes.resize(Bytes.size() + 2);
        PutLE16(&Bytes[Bytes.size() - 2], Value);
    }
    void U32(uint32_t Value) {
        Bytes.resize(Bytes.size() + 4);
        PutLE32(&Bytes[Bytes.size() - 4], Value);
    }
    void U64(uint64_t Value) {
        Bytes.resize(Bytes.size() + 8);
        PutLE64(&Bytes[Bytes.size() - 8], Value);
    }
    int64_t Size() const { return static_cast<int64_t>(Bytes.size()); }

    std::vector<uint8_t> Bytes;
};

void WriteAt(TStream& Stream, int64_t Position, const THeaderBytes& Bytes) {
    Stream.SetPosition(Position);
    Stream.WriteBuffer(Bytes.Bytes.data(), static_cast<int32_t>(Bytes.Bytes.size()));
}

void WriteU32At(TStream& Stream, int64_t Position, uint32_t Value) {
    THeaderBytes bytes;
    bytes.U32(Value);
    WriteAt(Stream, Position, bytes);
}

// A size field for Value, which the callers have found to fit; -1 (not known) reads all bits set.
uint32_t Field32(int64_t Value) {
    return static_cast<uint32_t>(Value);
}

} // namespace

TWaveFormatFields TWaveFormatFields::Pcm(int32_t Channels, int32_t SampleRate, int32_t BitsPerSample,
                                         uint32_t ChannelMask, bool Float) {
    TWaveFormatFields format;
    const bool extensible = Channels > 2 || BitsPerSample > 16;
    const uint16_t tag = Float ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    format.FormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : tag;
    format.SubFormat = tag;
    format.Channels = static_cast<uint16_t>(Channels);
    format.SampleRate = static_cast<uint32_t>(SampleRate);
    format.BlockAlign = static_cast<uint16_t>(int64_t{BitsPerSample} / 8 * Channels);
    // 32-bit arithmetic, as the header field holds it.
    format.ByteRate = static_cast<uint32_t>(SampleRate) * format.BlockAlign;
    format.BitsPerSample = static_cast<uint16_t>(BitsPerSample);
    format.ChannelMask = extensible ? ChannelMask : 0;
    return format;
}

TWaveFormatFields TWaveFormatFields::ImaAdpcm(int32_t Channels, int32_t SampleRate, int32_t BlockSize,
                                              int32_t SamplesPerBlock) {
    TWaveFormatFields format;
    format.FormatTag = WAVE_FORMAT_DVI_ADPCM;
    format.Channels = static_cast<uint16_t>(Channels);
    format.SampleRate = static_cast<uint32_t>(SampleRate);
    format.ByteRate = static_cast<uint32_t>(static_cast<int64_t>(SampleRate) * BlockSize / SamplesPerBlock);
    format.BlockAlign = static_cast<uint16_t>(BlockSize);
    format.BitsPerSample = 4;
    format.SamplesPerBlock = static_cast<uint16_t>(SamplesPerBlock);
    return format;
}

TWaveHeaderWriter::TWaveHeaderWriter(const TWaveFormatFields& Format)
    : FFormat(Format), FIma(Format.FormatTag == WAVE_FORMAT_DVI_ADPCM) {}

TWaveHeaderWriter::TWaveHeaderWriter(const TWaveHeader& Existing)
    : FIma(Existing.FormatTag() == WAVE_FORMAT_DVI_ADPCM), FRiffSizePos(Existing.RiffSizePos),
      FFactValuePos(Existing.FactValuePos), FDataSizePos(Existing.DataSizePos),
      FDataStart(Existing.DataStart) {}

void TWaveHeaderWriter::Write(TStream& Stream, int64_t DataSize, int64_t Frames) {
    FHeaderPos = Stream.Position();
    const bool room = DataSize >= Rf64Room || Frames > UINT32_MAX;
    THeaderBytes h;
    h.Id("RIFF");
    h.U32(0); // the RIFF size, once the header's own size is known
    h.Id("WAVE");
    if (room) {
        h.Id("JUNK");
        h.U32(Ds64BodySize);
        FDs64Pos = FHeaderPos + h.Size();
        h.Bytes.resize(h.Bytes.size() + Ds64BodySize, 0);
    }
    const bool extensible = FFormat.FormatTag == WAVE_FORMAT_EXTENSIBLE;
    h.Id("fmt ");
    h.U32(FIma ? 20 : extensible ? 40 : 16);
    h.U16(FFormat.FormatTag);
    h.U16(FFormat.Channels);
    h.U32(FFormat.SampleRate);
    h.U32(FFormat.ByteRate);
    h.U16(FFormat.BlockAlign);
    h.U16(FFormat.BitsPerSample);
    if (FIma) {
        h.U16(2); // the extra bytes: samples per block
        h.U16(FFormat.SamplesPerBlock);
        h.Id("fact");
        h.U32(4);
        FFactValuePos = FHeaderPos + h.Size();
        h.U32(Field32(std::min<int64_t>(Frames, UINT32_MAX)));
    } else if (extensible) {
        h.U16(22); // the extra bytes: valid bits, channel mask, sub-format
        h.U16(FFormat.BitsPerSample);
        h.U32(FFormat.ChannelMask);
        // KSDATAFORMAT_SUBTYPE_PCM or _IEEE_FLOAT: the format tag, then the fixed rest of the GUID.
        h.U16(FFormat.SubFormat);
        h.Bytes.insert(h.Bytes.end(),
                       {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    h.Id("data");
    FDataSizePos = FHeaderPos + h.Size();
    h.U32(Field32(std::min<int64_t>(DataSize, UINT32_MAX)));
    FRiffSizePos = FHeaderPos + 4;
    FDataStart = FHeaderPos + h.Size();
    PutLE32(&h.Bytes[4], Field32(std::min<int64_t>(h.Size() - 8 + DataSize, UINT32_MAX)));
    WriteAt(Stream, FHeaderPos, h);
}

void TWaveHeaderWriter::Patch(TStream& Stream, int64_t DataSize, int64_t Frames) {
    DataSize = std::max<int64_t>(DataSize, 0);
    Frames = std::max<int64_t>(Frames, 0);
    int64_t end = FDataStart + DataSize;
    const auto riffSize = [&] { return end - FRiffSizePos - 4; };
    const bool fits = riffSize() <= UINT32_MAX && DataSize <= UINT32_MAX && Frames <= UINT32_MAX;
    if (!fits && FDs64Pos < 0 && FHeaderPos >= 0) {
        MakeRoomForDs64(Stream, end);
        end = FDataStart + DataSize;
    }
    if (!fits && FDs64Pos >= 0) {
        THeaderBytes form;
        form.Id("RF64");
        form.U32(UINT32_MAX);
        WriteAt(Stream, FRiffSizePos - 4, form);
        THeaderBytes ds64;
        ds64.Id("ds64");
        ds64.U32(Ds64BodySize);
        ds64.U64(static_cast<uint64_t>(riffSize()));
        ds64.U64(static_cast<uint64_t>(DataSize));
        ds64.U64(static_cast<uint64_t>(Frames));
        ds64.U32(0);
        WriteAt(Stream, FDs64Pos - 8, ds64);
        WriteU32At(Stream, FDataSizePos, UINT32_MAX);
        if (FIma && FFactValuePos >= 0)
            WriteU32At(Stream, FFactValuePos, Field32(std::min<int64_t>(Frames, UINT32_MAX)));
    } else {
        // Sizes of an appended file that will not fit and has no room for "ds64" stop at the 32-bit limit.
        if (FRiffSizePos >= 0)
            WriteU32At(Stream, FRiffSizePos, Field32(std::min<int64_t>(riffSize(), UINT32_MAX)));
        WriteU32At(Stream, FDataSizePos, Field32(std::min<int64_t>(DataSize, UINT32_MAX)));
        if (FIma && FFactValuePos >= 0)
            WriteU32At(Stream, FFactValuePos, Field32(std::min<int64_t>(Frames, UINT32_MAX)));
    }
    Stream.SetPosition(end);
}

void TWaveHeaderWriter::MakeRoomForDs64(TStream& Stream, int64_t End) {
    // Only a file whose sizes were far below the limit when it started gets here: its data is moved once,
    // from the end backwards, by the size of the chunk.
    constexpr int64_t shift = 8 + Ds64BodySize;
    const int64_t from = FHeaderPos + 12;
    std::vector<uint8_t> piece(size_t{1} << 20);
    for (int64_t at = End; at > from;) {
        const auto count =
            static_cast<int32_t>(std::min<int64_t>(at - from, static_cast<int64_t>(piece.size())));
        at -= count;
        Stream.SetPosition(at);
        Stream.ReadBuffer(piece.data(), count);
        Stream.SetPosition(at + shift);
        Stream.WriteBuffer(piece.data(), count);
    }
    FDs64Pos = from + 8;
    if (FFactValuePos >= 0)
        FFactValuePos += shift;
    FDataSizePos += shift;
    FDataStart += shift;
}

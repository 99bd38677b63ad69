#include "wav/riff_chunks.h"

#include <algorithm>
#include <cstring>

TWavType WavTypeOfTag(uint16_t FormatTag) {
    switch (FormatTag) {
    case 1:
        return wtPCM;
    case 2:
        return wtMSADPCM;
    case 17:
        return wtDVIADPCM;
    case 85:
        return wtACM;
    default:
        return wtUnsupported;
    }
}

bool SameChunkId(const uint8_t* Bytes, const char* Id) {
    for (int i = 0; i < 4; ++i) {
        const auto difference = static_cast<uint8_t>(Bytes[i] - static_cast<uint8_t>(Id[i]));
        if (difference != 0 && difference != 32 && difference != 224)
            return false;
    }
    return true;
}

namespace {

// The walk's reading: counts what it consumes and where the stream stands, so that the end of the stream
// is noticed without asking the stream after every step.
class TWalkReader {
public:
    explicit TWalkReader(TStream& AStream)
        : Stream(AStream), Start(AStream.Position()), Position(Start), End(AStream.Size()) {}

    // Reads Count bytes; those the stream does not hold read as zeros.
    void Read(uint8_t* Bytes, int32_t Count) {
        const int32_t got = std::max(Stream.Read(Bytes, Count), 0);
        std::fill(Bytes + got, Bytes + Count, 0);
        Position += got;
        Consumed += Count;
    }
    uint32_t Read32() {
        uint8_t bytes[4];
        Read(bytes, 4);
        return GetLE32(bytes);
    }
    // Passes over Count bytes of a body without reading them; a size beyond the stream leaves it at its end.
    void Skip(int64_t Count) {
        if (Count > 0)
            Position = Stream.Seek(std::min(Position + Count, End), TSeekOrigin::soBeginning);
        Consumed += Count;
    }
    // Reads the body of Size bytes into Room bytes (the rest zero) and passes over what does not fit.
    void ReadBody(uint8_t* Room, int32_t RoomSize, uint32_t Size) {
        const int32_t kept = static_cast<int32_t>(std::min<uint32_t>(Size, static_cast<uint32_t>(RoomSize)));
        std::fill(Room, Room + RoomSize, 0);
        Read(Room, kept);
        Skip(static_cast<int64_t>(Size) - kept);
    }
    // The next window of four bytes, or the window slid by one byte.
    void NextWindow(std::array<uint8_t, 4>& Window) { Read(Window.data(), 4); }
    void Slide(std::array<uint8_t, 4>& Window) {
        std::memmove(Window.data(), Window.data() + 1, 3);
        Read(Window.data() + 3, 1);
    }
    bool AtEnd() const { return Position >= End; }

    TStream& Stream;
    const int64_t Start;
    int64_t Position;
    const int64_t End;
    int64_t Consumed = 0;
};

enum class TWalkState { Riff, Wave, Format, Fact, Data };

} // namespace

TWaveHeader ReadWaveHeader(TStream& Stream, std::initializer_list<TWavType> Accepted) {
    TWaveHeader header;
    TWalkReader reader(Stream);
    std::array<uint8_t, 4> window{};
    TWavType found = wtUnsupported;
    TWalkState state = TWalkState::Riff;
    reader.NextWindow(window);
    while (reader.Consumed < HeaderWalkLimit) {
        switch (state) {
        case TWalkState::Riff:
            if (SameChunkId(window.data(), "RIFF")) {
                header.RiffSizePos = reader.Position;
                reader.NextWindow(window);
                state = TWalkState::Wave;
            } else {
                reader.Slide(window);
            }
            break;
        case TWalkState::Wave:
            if (SameChunkId(window.data(), "WAVE")) {
                // "WAVE" found inside the four bytes after "RIFF": there is no size field to update.
                if (reader.Position - 4 < header.RiffSizePos + 4)
                    header.RiffSizePos = -1;
                reader.NextWindow(window);
                state = TWalkState::Format;
            } else {
                reader.Slide(window);
            }
            break;
        case TWalkState::Format:
        case TWalkState::Fact:
        case TWalkState::Data: {
            const char* wanted = state == TWalkState::Format ? "fmt "
                                 : state == TWalkState::Fact ? "fact"
                                                             : "data";
            if (!SameChunkId(window.data(), wanted)) {
                reader.Skip(reader.Read32());
                reader.NextWindow(window);
            } else if (state == TWalkState::Format) {
                reader.ReadBody(header.Format.data(), TWaveHeader::FormatRoom, reader.Read32());
                header.FormatFound = true;
                found = WavTypeOfTag(header.FormatTag());
                if (std::find(Accepted.begin(), Accepted.end(), found) == Accepted.end())
                    return header;
                reader.NextWindow(window);
                state = found == wtPCM ? TWalkState::Data : TWalkState::Fact;
            } else if (state == TWalkState::Fact) {
                const uint32_t size = reader.Read32();
                header.FactValuePos = size >= 4 ? reader.Position : -1;
                uint8_t value[4];
                reader.ReadBody(value, 4, size);
                header.FactValue = GetLE32(value);
                reader.NextWindow(window);
                state = TWalkState::Data;
            } else {
                header.DataSizePos = reader.Position;
                header.DataSize = reader.Read32();
                header.DataStart = reader.Position;
                header.DataOffset = static_cast<int32_t>(reader.Consumed);
                header.WavType = found;
                return header;
            }
            break;
        }
        }
        if (reader.AtEnd())
            return header;
    }
    return header;
}

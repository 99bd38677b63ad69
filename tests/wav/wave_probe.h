// Helpers of the WAV suite: a reader whose internal fields the tests may look at, a memory stream holding a
// byte image, and reading a whole run.
#pragma once

#include "platform/streams.h"
#include "wav/audio_wave.h"

#include <cstdint>
#include <vector>

class TProbeWaveIn : public TWaveIn {
public:
    using TWaveIn::BlockAlign;
    using TWaveIn::DataOffset;
    using TWaveIn::FactSamples;
    using TWaveIn::OpenCount;
    using TWaveIn::SamplesPerBlock;
    using TWaveIn::TotalSamples;
    using TWaveIn::TWaveIn;
};

// A memory stream holding Bytes, at position 0.
class TImageStream : public TMemoryStream {
public:
    explicit TImageStream(const std::vector<uint8_t>& Bytes) {
        if (!Bytes.empty())
            Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
        SetPosition(0);
    }
    std::vector<uint8_t> Bytes() { return {Memory(), Memory() + Size()}; }
};

// One whole run: BeginReading, ReadData in pieces of Piece bytes until it returns 0, EndReading. The
// counts that ReadData returned go to Counts when given (the final 0 included).
inline std::vector<uint8_t> ReadAll(TAudioInput& Input, int32_t Piece = 4096,
                                    std::vector<int32_t>* Counts = nullptr) {
    std::vector<uint8_t> data;
    std::vector<uint8_t> piece(static_cast<size_t>(Piece));
    Input.BeginReading();
    for (;;) {
        const int32_t n = Input.ReadData(piece.data(), Piece);
        if (Counts != nullptr)
            Counts->push_back(n);
        if (n == 0)
            break;
        data.insert(data.end(), piece.begin(), piece.begin() + n);
    }
    Input.EndReading();
    return data;
}

// Bytes 0, 1, 2 ... (mod 251), a pattern that shows any shift or repeat.
inline std::vector<uint8_t> PatternBytes(int32_t Count, int32_t Offset = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        bytes[i] = static_cast<uint8_t>((i + Offset) % 251);
    return bytes;
}

// Count bytes of Bytes from From on.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& Bytes, size_t From, size_t Count) {
    return {Bytes.begin() + static_cast<ptrdiff_t>(From),
            Bytes.begin() + static_cast<ptrdiff_t>(From + Count)};
}

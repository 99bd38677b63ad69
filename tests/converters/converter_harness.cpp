/*
 * Feeds fixed bytes into a converter and collects what comes out. ReadAll pulls on the converter,
 * which pulls on a TBytesSource, and Bytes16 and Samples16 translate between samples and
 * little-endian bytes at either end. The source serves data only from FPosition onwards, so
 * BeginReading must come before each run to rewind it and clear the request log.
 */
#include "converter_harness.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cstring>

int32_t TBytesSource::ReadData(uint8_t* Buffer, int32_t BufferSize) {
    Requests.push_back(BufferSize);
    const auto left = static_cast<int64_t>(Data.size()) - Position();
    // The minimum is taken in 64 bits, so a large remainder cannot overflow; the result is at most
    // BufferSize and fits 32 bits again.
    const auto n = static_cast<int32_t>(std::min<int64_t>({BufferSize, PieceSize, left}));
    if (n <= 0)
        return 0;
    std::memcpy(Buffer, Data.data() + Position(), static_cast<size_t>(n));
    FPosition += n;
    return n;
}

void TBytesSource::BeginReading() {
    Requests.clear();
    FPosition = 0;
    // The size is read here, not in the constructor, so a test may still replace Data before the
    // run.
    FSize = UnknownSize ? -1 : static_cast<int64_t>(Data.size());
    FBusy = true;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& Samples) {
    std::vector<uint8_t> bytes;
    for (int16_t sample : Samples) {
        bytes.push_back(static_cast<uint8_t>(sample));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    return bytes;
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& Bytes) {
    std::vector<int16_t> samples;
    // A trailing odd byte is dropped: 5 bytes give 2 samples.
    for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(Bytes[i] | (Bytes[i + 1] << 8)));
    return samples;
}

std::vector<uint8_t> ReadAll(TAudioInput& Input, int32_t ReadSize, std::vector<int32_t>* Pieces) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(static_cast<size_t>(ReadSize));
    Input.BeginReading();
    while (const int32_t n = Input.ReadData(buffer.data(), ReadSize)) {
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
        if (Pieces != nullptr)
            Pieces->push_back(n);
    }
    Input.EndReading();
    return all;
}

int64_t FirstDifference(const std::vector<int16_t>& A, const std::vector<int16_t>& B) {
    const size_t common = std::min(A.size(), B.size());
    for (size_t i = 0; i < common; ++i)
        if (A[i] != B[i])
            return static_cast<int64_t>(i);
    // When one is a prefix of the other the shorter length is the answer: {1, 2} against {1, 2, 3}
    // gives 2.
    return A.size() == B.size() ? -1 : static_cast<int64_t>(common);
}

std::string ErrorOf(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const EAudioException& e) {
        return e.Message();
    }
    return "no error";
}

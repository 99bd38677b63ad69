// One run of a file source over fuzzed bytes, whole and over a sample range, checking that it never hands
// out more than its Size and ends cleanly whatever the bytes say; and the whole target of a source read from
// a memory stream.
#pragma once

#include "fuzz_support.h"
#include "pipeline/audio_input.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <array>

inline void ReadFuzzedRun(TAudioFileIn& Reader) {
    try {
        Reader.BeginReading();
    } catch (const Exception&) {
        FUZZ_CHECK(!Reader.Busy());
        return;
    }
    std::array<uint8_t, 3001> buffer{};
    int64_t total = 0;
    try {
        for (int32_t n; (n = Reader.ReadData(buffer.data(), buffer.size())) > 0;)
            total += n;
    } catch (const Exception&) {
        // Damaged data ends the run with an error.
    }
    // Against the Size at the end: a source whose stream claims a wrong length (an Ogg Vorbis file's
    // granule positions) decodes to the end of its data and grows its Size with what it delivered.
    const int64_t size = Reader.Size();
    FUZZ_CHECK(size < 0 || total <= size);
    Reader.EndReading();
    FUZZ_CHECK(!Reader.Busy());
}

// The parameters, a whole run and a run over the middle third of the stream's frames.
inline void FuzzFileInput(TAudioFileIn& Reader) {
    const int32_t channels = Reader.Channels();
    Reader.SampleRate();
    FUZZ_CHECK(Reader.BitsPerSample() == 0 || Reader.BitsPerSample() == 16);
    Reader.DurationSeconds();
    ReadFuzzedRun(Reader);
    if (channels > 0) {
        const int64_t frames = std::max<int64_t>(Reader.Size(), 0) / 2 / channels;
        Reader.SetStartSample(frames / 3);
        Reader.SetEndSample(frames / 3 + std::max<int64_t>(frames / 3, 1));
        ReadFuzzedRun(Reader);
    }
}

// A fuzz target's one input for a source of type TReader reading the bytes from a memory stream.
template <class TReader> int FuzzStreamedInput(const uint8_t* Data, size_t Size) {
    TMemoryStream stream;
    FillStream(stream, Data, Size);
    TReader reader(nullptr);
    reader.AssignInputStream(&stream);
    FuzzFileInput(reader);
    return 0;
}

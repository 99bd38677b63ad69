/*
 * Manages how a file input's source is opened and closed around format queries and reading runs. A
 * query opens and closes within itself, while a run opens in BeginReading and closes in
 * EndReading; ResetInput closes the levels that remain. These methods hold FOpenLock and call one
 * another, so the lock must be recursive.
 */
#include "pipeline/audio_input.h"

#include "platform/numbers.h"

void TAudioInput::ResetInput() {
    try {
        EndReading();
    } catch (...) {
        // A reset never fails; whatever EndReading could not release is gone with the run.
    }
    // Cleared here too, because an EndReading that throws may not get that far.
    FBusy = false;
}

void TAudioFileIn::SetFileName(const std::string& Value) {
    // During a run a new value is silently ignored, as in the two setters below.
    if (!Busy())
        FFileName = Value;
}

void TAudioFileIn::SetStartSample(int64_t Value) {
    if (!Busy())
        FStartSample = Value;
}

void TAudioFileIn::SetEndSample(int64_t Value) {
    if (!Busy())
        FEndSample = Value;
}

// Value runs while the source is open, and its result is copied before the close. The deduced
// return type needs this definition to stand above its callers.
template <class Read> auto TAudioFileIn::ReadParameter(Read Value) {
    std::lock_guard lock(FOpenLock);
    OpenSource();
    const auto result = Value();
    CloseSource();
    return result;
}

int32_t TAudioFileIn::BitsPerSample() {
    return ReadParameter([this] { return FileBitsPerSample; });
}

int32_t TAudioFileIn::Channels() {
    return ReadParameter([this] { return FileChannels; });
}

int32_t TAudioFileIn::SampleRate() {
    return ReadParameter([this] { return FileSampleRate; });
}

uint32_t TAudioFileIn::ChannelMask() {
    return ReadParameter([this] { return FileChannelMask; });
}

int32_t TAudioFileIn::DurationSeconds() {
    std::lock_guard lock(FOpenLock);
    // This outer level keeps the source open across the three queries, which would otherwise each
    // reopen it.
    OpenSource();
    const int32_t rate = SampleRate();
    const int32_t channels = Channels();
    const int32_t bytes = BitsPerSample() / 8;
    int32_t result = 0;
    // At 44100 Hz, 2 channels and 2 bytes, a Size of 1764000 gives 10 seconds; an unknown format
    // gives 0.
    if (rate != 0 && channels != 0 && bytes != 0)
        result = static_cast<int32_t>(
            RoundHalfEven(static_cast<double>(Size()) / (static_cast<double>(rate) * channels * bytes)));
    CloseSource();
    return result;
}

void TAudioFileIn::ResetInput() {
    std::lock_guard lock(FOpenLock);
    TAudioStreamedInput::ResetInput();
    // Forget every nesting level, releasing the source rather than leaving it open with a count of 0.
    while (OpenCount > 0) {
        try {
            CloseSource();
        } catch (...) {
            // Without this, a close that keeps failing would loop forever.
            OpenCount = 0;
        }
    }
}

void TAudioFileIn::BeginReading() {
    std::lock_guard lock(FOpenLock);
    if (Busy())
        throw EAudioException("The component is Busy");
    if (!StreamAssigned() && FileName().empty())
        throw EAudioException("The file name is not assigned");
    OpenSource();
    try {
        if (FStartSample != 0)
            SeekToSample(FStartSample);
        if (FStartSample != 0 || FEndSample != -1) {
            // An FEndSample of -1 means the end of the source. Samples 1000 to 5000 in 16-bit
            // stereo give 2 * 4000 * 2 = 16000 bytes.
            const int64_t frames = (FEndSample == -1 ? TotalSamples : FEndSample) - FStartSample;
            FSize = BitsPerSample() / 8 * frames * FileChannels;
        }
    } catch (...) {
        // Gives back the level opened above, since a failed start gets no EndReading.
        CloseSource();
        throw;
    }
    BufferStart = 1;
    BufferEnd = 0;
    FPosition = 0;
    FBusy = true;
}

void TAudioFileIn::EndReading() {
    std::lock_guard lock(FOpenLock);
    CloseSource();
    FBusy = false;
}

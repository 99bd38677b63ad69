// Small pipeline components for tests: a source that hands out a byte pattern in given piece sizes (and can
// fail on its n-th read), a pass-through converter, and an output that records what it wrote; plus a wait
// that serves the main thread while it polls a condition.
#pragma once

#include "pipeline/audio_classes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// Serves the main thread's calls until Condition holds or the (generous) bound passes; returns Condition().
bool WaitUntil(const std::function<bool()>& Condition,
               std::chrono::milliseconds Bound = std::chrono::milliseconds(20000));

// Bytes 0, 1, 2 ... (mod 251) up to TotalBytes, at most PieceSize per ReadData. SkipPerRead stands in for
// hours of audio without making them: after each read the stream moves on by that many bytes unread, so a
// run passes 2^31 and 2^32 bytes in a few reads.
class TPatternSource : public TAudioInput {
public:
    TPatternSource(TComponent* AOwner, int64_t TotalBytes, int32_t PieceSize);

    int32_t BitsPerSample() override { return Bits; }
    int32_t Channels() override { return ChannelCount; }
    int32_t SampleRate() override { return Rate; }
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;
    void BeginReading() override;
    void EndReading() override;

    static uint8_t PatternByte(int64_t Index) { return static_cast<uint8_t>(Index % 251); }

    int32_t Bits = 16;
    int32_t ChannelCount = 2;
    int32_t Rate = 44100;
    int64_t TotalBytes;
    int32_t PieceSize;
    int64_t SkipPerRead = 0;
    bool UnknownSize = false; // report Size -1
    int32_t FailOnRead = 0;   // raise EAudioException("read failed") on this read (1-based), 0 never
    // Blocks every read until Released is set (for tests that act while a read is in progress).
    std::atomic<bool> HoldReads{false};
    std::atomic<bool> InRead{false};
    std::atomic<int32_t> Reads{0};
    std::atomic<int32_t> Begins{0};
    std::atomic<int32_t> Ends{0};
};

// A converter that passes its input through unchanged, in chunks of ChunkBytes.
class TPassConverter : public TAudioConverter {
public:
    explicit TPassConverter(TComponent* AOwner, int32_t ChunkBytes = 4096);

    int32_t BitsPerSample() override { return RequireInput().BitsPerSample(); }
    int32_t Channels() override { return RequireInput().Channels(); }
    int32_t SampleRate() override { return RequireInput().SampleRate(); }

protected:
    void PrepareConversion() override { FSize = RequireInput().Size(); }
    uint8_t* ChunkBuffer() override { return FBuffer.data(); }
    int32_t ChunkSize() override { return static_cast<int32_t>(FBuffer.size()); }
    int32_t Convert(int32_t Bytes) override { return Bytes; }
    const uint8_t* OutputBuffer() override { return FBuffer.data(); }

private:
    std::vector<uint8_t> FBuffer;
};

// Records every byte it pulls, ReadBytes per pass; can refuse its PrepareOutput.
class TRecordingOutput : public TAudioOutput {
public:
    explicit TRecordingOutput(TComponent* AOwner, int32_t ReadBytes = 400);
    ~TRecordingOutput() override;

    std::vector<uint8_t> Written() const;
    bool FailPrepare = false;
    std::atomic<int32_t> Prepares{0};
    std::atomic<int32_t> Closes{0};
    std::atomic<int32_t> Passes{0};

protected:
    bool WriteNextChunk(bool Abort) override;
    void CloseOutput() override;
    void PrepareOutput() override;

private:
    std::vector<uint8_t> FChunk;
    mutable std::mutex FLock;
    std::vector<uint8_t> FWritten;
};

// The inputs of the pipeline: TAudioInput, TAudioStreamedInput (reads a caller's stream) and TAudioFileIn,
// the base of the file readers with its open nesting, sample range and parameter operations.
#pragma once

#include "platform/component.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class TAudioInput : public TComponent {
public:
    explicit TAudioInput(TComponent* AOwner) : TComponent(AOwner) {}

    // Parameters of the delivered data; callable at any time, inside or outside a run.
    virtual int32_t BitsPerSample() = 0;
    virtual int32_t Channels() = 0;
    virtual int32_t SampleRate() = 0;
    // Speaker positions of the channels in WAV order, as a WAVE_FORMAT_EXTENSIBLE mask (channel_layout.h);
    // 0, the default, for the usual layout of the channel count.
    virtual uint32_t ChannelMask() { return 0; }
    virtual int32_t DurationSeconds() { return 0; }
    // Copies at most BufferSize bytes; 0 only when the data has ended. Called only during a run.
    virtual int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) = 0;
    // Ends the run unconditionally; never raises.
    virtual void ResetInput();
    virtual void BeginReading() = 0;
    virtual void EndReading() = 0;
    // Forces the swap locks from this input down the chain free (the clean-up after an error interrupted
    // a read); an input that reads no other input holds none.
    virtual void UnlockChain() {}

    // Byte counts are 64-bit: hours of audio pass 2^31 and 2^32 bytes.
    int64_t Position() const noexcept { return FPosition.load(std::memory_order_relaxed); }
    // Bytes of the current run, -1 when the input cannot tell in advance.
    int64_t Size() const noexcept { return FSize.load(std::memory_order_relaxed); }
    bool Busy() const noexcept { return FBusy.load(); }

protected:
    // Read by other threads (progress), written by the thread that runs the chain.
    std::atomic<int64_t> FPosition{0};
    std::atomic<int64_t> FSize{0};
    std::atomic<bool> FBusy{false};
    // 1-based window of the bytes still to hand out from an input's own buffer; empty when End < Start.
    int32_t BufferStart = 1;
    int32_t BufferEnd = 0;
};

class TAudioStreamedInput : public TAudioInput {
public:
    using TAudioInput::TAudioInput;

    // Reads AStream instead of the file; nothing (null) returns the input to its file. The stream stays the
    // caller's.
    void AssignInputStream(TStream* AStream) {
        FStream = AStream;
        FStreamAssigned = AStream != nullptr;
    }
    TStream* Stream() const noexcept { return FStream; }
    bool StreamAssigned() const noexcept { return FStreamAssigned; }

protected:
    TStream* FStream = nullptr;
    bool FStreamAssigned = false;
};

class TAudioFileIn : public TAudioStreamedInput {
public:
    using TAudioStreamedInput::TAudioStreamedInput;

    int32_t BitsPerSample() override;
    int32_t Channels() override;
    int32_t SampleRate() override;
    uint32_t ChannelMask() override;
    int32_t DurationSeconds() override;
    void ResetInput() override;
    void BeginReading() override;
    void EndReading() override;

    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(const std::string& Value);
    bool Loop() const noexcept { return FLoop.load(); }
    void SetLoop(bool Value) { FLoop = Value; }
    int64_t StartSample() const noexcept { return FStartSample; }
    void SetStartSample(int64_t Value);
    int64_t EndSample() const noexcept { return FEndSample; }
    void SetEndSample(int64_t Value);

protected:
    // If OpenCount is 0, open FileName (or Stream), read the header and fill in the File* fields,
    // TotalSamples and Size; in every case add 1 to OpenCount.
    virtual void OpenSource() = 0;
    // If OpenCount is 1, close what OpenSource opened; then, if above 0, subtract 1.
    virtual void CloseSource() = 0;
    virtual void SeekToSample(int64_t Frame) = 0;

    // Guards the open nesting: the main thread asks parameters while the worker may end the run.
    std::recursive_mutex FOpenLock;
    int32_t OpenCount = 0;
    int32_t FileBitsPerSample = 0;
    int32_t FileSampleRate = 0;
    int32_t FileChannels = 0;
    // Filled in by OpenSource where the source states its speaker positions; 0 for the usual layout.
    uint32_t FileChannelMask = 0;
    int64_t TotalSamples = 0;

private:
    template <class Read> auto ReadParameter(Read Value);

    std::string FFileName;
    std::atomic<bool> FLoop{false};
    int64_t FStartSample = 0;
    int64_t FEndSample = -1;
};

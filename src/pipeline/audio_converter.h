// TAudioConverter: an input that reads another input, with the read cycle every converter shares.
#pragma once

#include "pipeline/audio_input.h"
#include "pipeline/swap_lock.h"

class TAudioConverter : public TAudioInput {
public:
    explicit TAudioConverter(TComponent* AOwner) : TAudioInput(AOwner), FInput(this) {}

    TAudioInput* Input() const noexcept { return FInput.Get(); }
    virtual void SetInput(TAudioInput* Value);
    void UnlockChain() override;
    // A converter that keeps the channels keeps their positions.
    uint32_t ChannelMask() override { return RequireInput().ChannelMask(); }

    void BeginReading() override;
    void EndReading() override;
    // The converter read cycle: refill a whole chunk from Input, convert it, hand it out piece by piece.
    int32_t ReadData(uint8_t* Buffer, int32_t BufferSize) override;

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    // Raises "Input not assigned" when there is no Input.
    TAudioInput& RequireInput() const;

    // The pieces of the read cycle each converter names: called after Input has begun reading, the
    // preparation sets Size and resets the conversion state; Convert turns the Bytes read into ChunkBuffer
    // into output and returns how many output bytes OutputBuffer now holds.
    virtual void PrepareConversion() = 0;
    virtual uint8_t* ChunkBuffer() = 0;
    virtual int32_t ChunkSize() = 0;
    virtual int32_t Convert(int32_t Bytes) = 0;
    virtual const uint8_t* OutputBuffer() = 0;
    virtual void ReleaseConversion() {}

    TInputLink FInput;
    bool EndOfInput = false;
};

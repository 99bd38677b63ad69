/*
 * Swaps an input during a run by holding the spin lock around the pointer store alone: beginning
 * the new input and ending the old one happen outside it.
 */
#include "pipeline/swap_lock.h"

#include "pipeline/audio_input.h"

void TInputLink::Replace(TAudioInput* NewInput, bool HolderBusy) {
    TAudioInput* old = Get();
    if (NewInput == old)
        return;
    if (HolderBusy && NewInput != nullptr)
        NewInput->BeginReading(); // an error here leaves the old input in place
    {
        std::lock_guard lock(FLock);
        FInput.store(NewInput, std::memory_order_release);
    }
    if (NewInput != nullptr)
        FHolder->FreeNotification(NewInput);
    // The store waited for the lock, so no Read is still inside the old input and it can be ended.
    if (!HolderBusy || old == nullptr)
        return;
    if (NewInput != nullptr)
        old->EndReading();
    else
        old->ResetInput();
}

int32_t TInputLink::Read(uint8_t* Buffer, int32_t Count) {
    std::lock_guard lock(FLock);
    TAudioInput* input = Get();
    return input != nullptr ? input->ReadData(Buffer, Count) : 0;
}

TInputLink::TProgress TInputLink::Progress() {
    std::lock_guard lock(FLock);
    TProgress result;
    if (const TAudioInput* input = Get()) {
        result.Position = input->Position();
        result.Size = input->Size();
    }
    return result;
}

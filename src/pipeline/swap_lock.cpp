#include "pipeline/swap_lock.h"

#include "pipeline/audio_input.h"

void TInputLink::Replace(TAudioInput* NewInput, bool HolderBusy) {
    TAudioInput* old = Get();
    if (NewInput == old)
        return;
    if (HolderBusy && NewInput != nullptr)
        NewInput->BeginReading(); // an error here leaves the old input in place
    FLock.Lock();
    FInput.store(NewInput, std::memory_order_release);
    FLock.Unlock();
    if (NewInput != nullptr)
        FHolder->FreeNotification(NewInput);
    if (!HolderBusy || old == nullptr)
        return;
    if (NewInput != nullptr)
        old->EndReading();
    else
        old->ResetInput();
}

int32_t TInputLink::Read(uint8_t* Buffer, int32_t Count) {
    FLock.Lock();
    int32_t result = 0;
    try {
        TAudioInput* input = Get();
        if (input != nullptr)
            result = input->ReadData(Buffer, Count);
    } catch (...) {
        FLock.Unlock();
        throw;
    }
    FLock.Unlock();
    return result;
}

TInputLink::TProgress TInputLink::Progress() {
    FLock.Lock();
    TProgress result;
    if (const TAudioInput* input = Get()) {
        result.Position = input->Position();
        result.Size = input->Size();
    }
    FLock.Unlock();
    return result;
}

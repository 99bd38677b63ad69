// TSwapLock, the spin lock that guards a component's Input link, and TInputLink, the link itself with the
// replacement of an input while a run reads from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class TAudioInput;
class TComponent;

// Lockable, so std::lock_guard holds it for a scope.
class TSwapLock {
public:
    void lock() noexcept {
        while (FFlag.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() noexcept { FFlag.clear(std::memory_order_release); }
    // Clears the lock whoever holds it: a run's start, and the clean-up after an error left a read's lock
    // set on a thread that no longer holds it.
    void ForceFree() noexcept { FFlag.clear(std::memory_order_release); }
    bool Locked() const noexcept { return FFlag.test(std::memory_order_relaxed); }

private:
    std::atomic_flag FFlag;
};

// The Input reference of an output or a converter. Reads take the lock for exactly one ReadData call, a
// replacement takes it only to store the new reference, so an input is never swapped in the middle of a read.
class TInputLink {
public:
    explicit TInputLink(TComponent* Holder) : FHolder(Holder) {}

    TAudioInput* Get() const noexcept { return FInput.load(std::memory_order_acquire); }

    // Idle holder: the reference is stored. Busy holder: the new input is begun first (its error leaves the
    // old one in place), swapped in under the lock, and the old input is ended after the swap. Replacing
    // with nothing during a run stores nothing under the lock and resets the old input: no read can reach it
    // any more, and the run sees the end of its data at its next read.
    void Replace(TAudioInput* NewInput, bool HolderBusy);

    // One ReadData of the current input under the lock; 0 when there is no input.
    int32_t Read(uint8_t* Buffer, int32_t Count);

    // The current input's Position and Size, taken under the lock so the input cannot go in between.
    // Without an input both are 0.
    struct TProgress {
        int64_t Position = 0;
        int64_t Size = 0;
    };
    TProgress Progress();

    TSwapLock& SwapLock() noexcept { return FLock; }

private:
    TComponent* FHolder;
    std::atomic<TAudioInput*> FInput{nullptr};
    TSwapLock FLock;
};

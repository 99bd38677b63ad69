/*
 * Runs Execute on a thread of its own and parks and wakes it through one condition variable. FLock
 * guards FResumePending, which either kind of wait clears as it returns. The other state flags are
 * atomic, so they can be read without the lock.
 */
#include "platform/thread.h"

#include "platform/main_thread.h"

TThread::~TThread() {
    if (FThread.joinable())
        FThread.join();
}

void TThread::Resume() {
    {
        std::lock_guard lock(FLock);
        if (!FStarted.load()) {
            FStarted = true;
            FSuspended = false;
            FThread = std::thread([this] { Run(); });
            return;
        }
        FResumePending = true;
    }
    FSignal.notify_all();
}

// Passing through the lock means a waiter has either yet to test Ready or is already blocked, so
// the notification cannot fall between the two.
void TThread::Wake() {
    { std::lock_guard lock(FLock); }
    FSignal.notify_all();
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // Execute handles its own errors; nothing may leave a thread.
    }
    // Set before the wake, so WaitFor on the main thread finds it true when woken.
    FFinished = true;
    MainThread::Wake();
}

void TThread::SuspendSelf() {
    std::unique_lock lock(FLock);
    FSuspended = true;
    FSignal.wait(lock, [this] { return FResumePending; });
    FResumePending = false;
    FSuspended = false;
}

void TThread::WaitForWake(const std::function<bool()>& Ready) {
    std::unique_lock lock(FLock);
    FSignal.wait(lock, [&] { return FResumePending || Ready(); });
    FResumePending = false;
}

void TThread::WaitFor() {
    if (!FStarted.load())
        return;
    if (MainThread::IsCurrent()) {
        while (!FFinished.load()) {
            MainThread::ProcessMessages();
            if (!FFinished.load())
                MainThread::WaitForMessages(std::chrono::milliseconds(20));
        }
    }
    std::lock_guard lock(FLock);
    if (FThread.joinable())
        FThread.join();
}

void TThread::Synchronize(const std::function<void()>& Call) {
    MainThread::Send(Call);
}

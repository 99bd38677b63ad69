/*
 * Runs the added work one item at a time on a thread that the first Add starts. FLock guards the
 * queue and both flags, and one condition variable wakes the worker as well as the callers of
 * WaitIdle.
 */
#include "app/commit_queue.h"

TCommitQueue::~TCommitQueue() {
    {
        std::lock_guard lock(FLock);
        FEnding = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TCommitQueue::Add(std::function<void()> Work) {
    {
        std::lock_guard lock(FLock);
        FWork.push_back(std::move(Work));
        if (!FThread.joinable())
            FThread = std::thread([this] { Serve(); });
    }
    FChanged.notify_all();
}

void TCommitQueue::WaitIdle() {
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FWork.empty() && !FWorking; });
}

void TCommitQueue::Serve() {
    std::unique_lock lock(FLock);
    for (;;) {
        FChanged.wait(lock, [this] { return !FWork.empty() || FEnding; });
        // Testing the queue and not FEnding lets work still waiting at destruction run before the
        // thread ends.
        if (FWork.empty())
            return;
        std::function<void()> work = std::move(FWork.front());
        FWork.pop_front();
        // Marks the item that has left the queue but not finished; without it WaitIdle could
        // return too early.
        FWorking = true;
        lock.unlock();
        work();
        lock.lock();
        FWorking = false;
        FChanged.notify_all();
    }
}

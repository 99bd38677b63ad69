// TCommitQueue: one thread that runs the commits of finished rows (the renames of their written files) in
// the order they came, so that the next row need not wait for one: a rename over an existing file waits
// until the file system has flushed the new one.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TCommitQueue {
public:
    TCommitQueue() = default;
    // Runs what was added, then ends the thread.
    ~TCommitQueue();
    TCommitQueue(const TCommitQueue&) = delete;
    TCommitQueue& operator=(const TCommitQueue&) = delete;

    // Work runs on the queue's thread after everything added before it.
    void Add(std::function<void()> Work);
    // Returns once everything added has run.
    void WaitIdle();

private:
    void Serve();

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::function<void()>> FWork;
    bool FWorking = false;
    bool FEnding = false;
    // Started with the first work.
    std::thread FThread;
};

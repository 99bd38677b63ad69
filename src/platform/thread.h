// TThread: a thread created suspended that suspends itself only at safe points of its own choosing, with
// Synchronize to run a call on the main thread while the thread waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TThread {
public:
    TThread() = default; // created suspended: nothing runs until the first Resume
    // The thread must have left Execute (or never started); a derived class ends it in its own destructor.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the thread the first time; later wakes it from SuspendSelf. A resume that arrives before the
    // thread suspends is kept, so the next SuspendSelf returns at once instead of missing it.
    void Resume();
    // Wakes a WaitForWake without the resume that a suspension needs.
    void Wake();
    bool Suspended() const { return FSuspended.load(); }
    bool Started() const { return FStarted.load(); }
    bool Finished() const { return FFinished.load(); }

    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated.load(); }

    // Waits until Execute has returned. On the main thread the wait keeps running the main thread's
    // queued calls, so a thread blocked in Synchronize can finish.
    void WaitFor();

    // Runs Call on the main thread and waits for it; an exception it raises is raised again here.
    static void Synchronize(const std::function<void()>& Call);

protected:
    virtual void Execute() = 0;
    // Blocks until Resume (or a resume already pending).
    void SuspendSelf();
    // Blocks until Resume, or until Wake finds Ready true (Ready is checked under the thread's lock, so a
    // Wake after the condition became true is never missed).
    void WaitForWake(const std::function<bool()>& Ready);

private:
    void Run();

    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FSignal;
    bool FResumePending = false;
    std::atomic<bool> FSuspended{true};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FTerminated{false};
};

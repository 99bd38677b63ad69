// TAudioThread, the worker that runs an output's passes, and TVerySmallThread, the carrier of the end-of-run
// notice.
#pragma once

#include "platform/thread.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

class TAudioOutput;
class TComponent;

class TAudioThread : public TThread {
public:
    explicit TAudioThread(TAudioOutput* AOutput);

    TAudioOutput* const Output;
    std::atomic<bool> SuspendWhenIdle{true};
    std::atomic<bool> TerminateRequest{false};
    std::atomic<bool> StopRequest{false};
    std::function<void(TAudioOutput*, const std::exception&)> ErrorHandler;
    std::mutex WorkerLock;

    // Wakes an idle pass of a worker that does not suspend (start, stop or termination).
    using TThread::Wake;

protected:
    void Execute() override;

private:
    void Pass(bool& Idle);
    void EndOfRun();
    void SuspendIfIdleAfterRun();
};

class TVerySmallThread {
public:
    TVerySmallThread(TComponent* ASender, std::function<void(TComponent*)> AHandler)
        : Sender(ASender), Handler(std::move(AHandler)) {}
    // Runs the captured handler on the main thread and waits for it.
    void Execute();

private:
    TComponent* Sender;
    std::function<void(TComponent*)> Handler;
};

/*
 * Carries calls from other threads to the main thread through one queue under one mutex. Post
 * appends a call and signals, and ProcessMessages takes the calls out in order; Send is a Post
 * that waits for its call to finish, so it needs the main thread to keep processing messages.
 * Calls, pump and notifier run with the mutex released, so they may use these functions
 * themselves.
 */
#include "platform/main_thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

struct TMainQueue {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<std::function<void()>> Calls;
    // Remembers a Wake that comes before the wait starts, which the condition variable alone would
    // lose.
    bool WakeRequested = false;
    std::thread::id Owner = std::this_thread::get_id();
    std::function<void()> Pump;
    std::function<void()> Notifier;
};

TMainQueue& Queue() {
    static TMainQueue queue;
    return queue;
}

// The queue is first touched during static initialisation, on the thread that starts the program.
const bool QueueCreatedAtStart = (Queue(), true);

} // namespace

namespace MainThread {

void BindToCurrentThread() {
    std::lock_guard lock(Queue().Lock);
    Queue().Owner = std::this_thread::get_id();
}

bool IsCurrent() {
    std::lock_guard lock(Queue().Lock);
    return Queue().Owner == std::this_thread::get_id();
}

void Post(std::function<void()> Call) {
    std::function<void()> notifier;
    {
        std::lock_guard lock(Queue().Lock);
        Queue().Calls.push_back(std::move(Call));
        notifier = Queue().Notifier;
    }
    Queue().Arrived.notify_all();
    if (notifier)
        notifier();
}

void Send(const std::function<void()>& Call) {
    // Queuing here would block the main thread on a call that only it can run.
    if (IsCurrent()) {
        Call();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr error;
    // Capturing locals by reference works because Send does not return before done is set.
    Post([&] {
        try {
            Call();
        } catch (...) {
            error = std::current_exception();
        }
        // Notify under the lock: the waiter owns the condition variable and may return as soon as it sees
        // done.
        std::lock_guard lock(doneLock);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneLock);
    doneSignal.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

void ProcessMessages() {
    // The queue is looked at afresh each round, so calls posted by a running call are run in this
    // same pass, before the pump.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(Queue().Lock);
            if (Queue().Calls.empty())
                break;
            call = std::move(Queue().Calls.front());
            Queue().Calls.pop_front();
        }
        // If this throws, the call is already off the queue and the later ones stay for the next
        // pass.
        call();
    }
    std::function<void()> pump;
    {
        std::lock_guard lock(Queue().Lock);
        pump = Queue().Pump;
    }
    if (pump)
        pump();
}

bool WaitForMessages(std::chrono::milliseconds Timeout) {
    std::unique_lock lock(Queue().Lock);
    const bool arrived = Queue().Arrived.wait_for(
        lock, Timeout, [] { return !Queue().Calls.empty() || Queue().WakeRequested; });
    // Several Wake calls before this point count as one.
    Queue().WakeRequested = false;
    return arrived;
}

void Wake() {
    {
        std::lock_guard lock(Queue().Lock);
        Queue().WakeRequested = true;
    }
    Queue().Arrived.notify_all();
}

void SetEventPump(std::function<void()> Pump) {
    std::lock_guard lock(Queue().Lock);
    Queue().Pump = std::move(Pump);
}

void SetQueueNotifier(std::function<void()> Notifier) {
    std::lock_guard lock(Queue().Lock);
    Queue().Notifier = std::move(Notifier);
}

} // namespace MainThread

uint32_t GetTickCount() {
    // The clock starts at the first call. Unsigned differences stay right across the wrap: 5 -
    // 4294967290 gives 11.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The main thread's queue of calls and its message processing, the millisecond clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace MainThread {

// The thread that calls this becomes the main thread. By default it is the thread that started the program.
void BindToCurrentThread();
bool IsCurrent();

// Queues a call for the main thread and returns at once.
void Post(std::function<void()> Call);
// Runs a call on the main thread and returns when it has returned; an exception it raises is raised again
// here. On the main thread itself the call runs directly.
void Send(const std::function<void()>& Call);

// Runs every pending call (on the main thread), then the front end's event pump if one is installed.
void ProcessMessages();
// Blocks the main thread until a call is queued, Wake is called or the timeout passes. Returns whether
// something arrived.
bool WaitForMessages(std::chrono::milliseconds Timeout);
// Ends a WaitForMessages early, for instance when a thread has finished.
void Wake();

// A front end's own event processing, run at the end of every ProcessMessages, and a hook that tells its
// idle event loop that a call was queued.
void SetEventPump(std::function<void()> Pump);
void SetQueueNotifier(std::function<void()> Notifier);

} // namespace MainThread

// ProcessMessages as the components and the application call it.
inline void ProcessMessages() {
    MainThread::ProcessMessages();
}

// Milliseconds since an arbitrary start, wrapping at 2^32 like the classic tick count.
uint32_t GetTickCount();

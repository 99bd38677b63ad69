// Joins Qt's event loop and the program's main-thread queue: ProcessMessages also processes Qt's events (so
// the job's wait keeps the window alive), and a call queued by a worker wakes Qt's idle loop to serve it.
#pragma once

#include <exception>
#include <functional>

// OnError receives what a queued call raised when Qt's loop served it.
void InstallEventPump(std::function<void(const std::exception&)> OnError);
// Before the application object goes: nothing may wake it any more.
void RemoveEventPump();

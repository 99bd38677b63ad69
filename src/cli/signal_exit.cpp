/*
 * Records the first of four signals and runs a callback for it, leaving the program to finish by
 * itself; a later one, unless it is SIGPIPE, removes the remembered temporary files and exits
 * inside the handler.
 */
#include "cli/signal_exit.h"

#include "cli/temporary_files.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

std::atomic<int> FirstSignal{0};
void (*FirstSignalAction)() = nullptr;

void OnSignal(int Signal) {
    int none = 0;
    // Succeeds only while the stored value is 0, so the callback runs at most once.
    if (FirstSignal.compare_exchange_strong(none, Signal)) {
        if (FirstSignalAction != nullptr)
            FirstSignalAction();
        return;
    }
    // Every write to a closed standard output raises SIGPIPE again: only the first one counts.
    if (Signal == SIGPIPE)
        return;
    TemporaryFiles::RemoveRemembered();
    ::_exit(128 + Signal);
}

} // namespace

void InstallSignalHandlers(void (*OnFirst)()) {
    FirstSignalAction = OnFirst;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // All four wait while the handler runs, so none interrupts it on that thread.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&action.sa_mask, signal);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &action, nullptr);
}

int ReceivedSignal() {
    return FirstSignal.load();
}

int ExitStatusAfterSignals(int Status) {
    const int signal = ReceivedSignal();
    return signal != 0 ? 128 + signal : Status;
}

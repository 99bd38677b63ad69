// How the program ends on a signal: SIGINT, SIGTERM, SIGHUP and SIGPIPE stop the conversions as Abort does
// and the program exits with 128 and the signal's number (130, 143, 129, 141), as shells expect of a program
// a signal ended; a second SIGINT, SIGTERM or SIGHUP ends it at once, after removing its temporary files.
#pragma once

// Installs the handlers; OnFirst runs in the handler (it must be safe there) when the first signal comes.
void InstallSignalHandlers(void (*OnFirst)());

// The first signal received, 0 when none came.
int ReceivedSignal();

// The exit status for Status once the run is over: 128 and the signal's number after a signal.
int ExitStatusAfterSignals(int Status);

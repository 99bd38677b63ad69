// Running an output to the end of its run, as the tests of every output need it: the events that say how a
// run ended, and the wait for the end.
#pragma once

#include "pipeline/audio_input.h"
#include "pipeline/audio_output.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Watches one output from its construction on: OnDone runs on the main thread, OnThreadException on whichever
// thread ended the run. It takes both handlers of the output; the output must outlive it or be idle.
struct TRunEvents {
    std::atomic<int32_t> Done{0};
    std::atomic<int32_t> ErrorCount{0};
    std::mutex Lock;
    std::vector<std::string> Errors;

    explicit TRunEvents(TAudioOutput& Output);
    // The first error reported, empty when none was.
    std::string Error();
};

// Starts Output and waits until the run has ended one way or the other and the output is idle again; false
// (and a test failure) when it did not end in time.
bool RunToEnd(TAudioOutput& Output, TRunEvents& Events);

// How one run ended; a fixture that ignores it passes silently over a failed encoding.
struct [[nodiscard]] TRunResult {
    bool Done = false;
    // The message OnThreadException received, "the run did not end" when it hung, empty when none.
    std::string Error;
};

// One run of Output (over Input, where given) watched by events of its own; the output's OnDone and
// OnThreadException are empty afterwards.
TRunResult RunToEnd(TAudioOutput& Output);
TRunResult RunToEnd(TAudioOutput& Output, TAudioInput& Input);

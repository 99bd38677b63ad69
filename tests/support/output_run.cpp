/*
 * Starts an output and waits for its handlers to report the end. TRunEvents installs handlers that
 * count completions and collect errors, and the RunToEnd overloads build on one another to wait,
 * sum up the result and attach an input.
 */
#include "support/output_run.h"

#include "support/pipeline_doubles.h"

#include <gtest/gtest.h>

TRunEvents::TRunEvents(TAudioOutput& Output) {
    Output.OnDone = [this](TComponent*) { ++Done; };
    Output.OnThreadException = [this](TComponent*, const std::exception& E) {
        std::lock_guard lock(Lock);
        // Stored before the count rises, so whoever sees the new count also finds the message.
        Errors.push_back(E.what());
        ++ErrorCount;
    };
}

std::string TRunEvents::Error() {
    std::lock_guard lock(Lock);
    return Errors.empty() ? std::string() : Errors.front();
}

bool RunToEnd(TAudioOutput& Output, TRunEvents& Events) {
    // Counting from here lets the same events watch several runs in turn.
    const int32_t ended = Events.Done + Events.ErrorCount;
    Output.StartOutput();
    const bool idle =
        WaitUntil([&] { return Events.Done + Events.ErrorCount > ended && Output.OutputStatus() == osIdle; });
    EXPECT_TRUE(idle) << "the run did not end";
    return idle;
}

TRunResult RunToEnd(TAudioOutput& Output) {
    TRunResult result;
    {
        TRunEvents events(Output);
        const bool ended = RunToEnd(Output, events);
        result.Done = events.Done > 0;
        result.Error = ended ? events.Error() : "the run did not end";
    }
    // The handlers point into events, which is gone by now.
    Output.OnDone = nullptr;
    Output.OnThreadException = nullptr;
    return result;
}

TRunResult RunToEnd(TAudioOutput& Output, TAudioInput& Input) {
    Output.SetInput(&Input);
    return RunToEnd(Output);
}

/*
 * The worker's loop: each pass reports changed progress, lets the output move one chunk, and ends
 * the run on a stop request or at the end of the data. An error goes to ErrorHandler on this
 * thread, and the loop lives on for the next run.
 */
#include "pipeline/audio_thread.h"

#include "pipeline/audio_output.h"

TAudioThread::TAudioThread(TAudioOutput* AOutput) : Output(AOutput) {}

void TAudioThread::Execute() {
    while (!TerminateRequest) {
        bool idle = false;
        {
            std::lock_guard lock(WorkerLock);
            try {
                Pass(idle);
            } catch (const std::exception& E) {
                StopRequest = false;
                try {
                    ErrorHandler(Output, E);
                } catch (...) {
                    // An error inside the error handler has nowhere left to go.
                }
                SuspendIfIdleAfterRun();
            } catch (...) {
                StopRequest = false;
                try {
                    ErrorHandler(Output, Exception("Unknown error"));
                } catch (...) {
                }
                SuspendIfIdleAfterRun();
            }
        }
        // Between runs a worker that does not suspend waits here instead of spinning: a start, a stop or
        // the destructor wakes it.
        if (idle)
            WaitForWake([this] { return Output->FActive || StopRequest || TerminateRequest; });
    }
    TerminateRequest = false;
}

void TAudioThread::Pass(bool& Idle) {
    if (Output->ProgressPercent() != Output->LastProgress) {
        Output->LastProgress = Output->ProgressPercent();
        if (Output->OnProgress)
            Synchronize([this] { Output->OnProgress(Output); });
    }
    const bool wasActive = Output->FActive;
    const bool more = Output->WriteNextChunk(StopRequest);
    if (StopRequest || !more) {
        EndOfRun();
        return;
    }
    // WriteNextChunk also returns true without a run, so only the earlier state tells an idle pass
    // from a moved chunk.
    Idle = !wasActive;
}

void TAudioThread::EndOfRun() {
    StopRequest = false;
    // Comes before the notice, so an OnDone handler finds the output idle and can start it again.
    Output->FinishRun();
    {
        TVerySmallThread carrier(Output, Output->OnDone);
        carrier.Execute();
    }
    SuspendIfIdleAfterRun();
}

void TAudioThread::SuspendIfIdleAfterRun() {
    // Suspending after a termination request could leave TerminateWorker waiting for a thread
    // nobody resumes.
    if (SuspendWhenIdle && !TerminateRequest)
        SuspendSelf();
}

void TVerySmallThread::Execute() {
    if (Handler)
        TThread::Synchronize([this] { Handler(Sender); });
}

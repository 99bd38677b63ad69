// Run control of an output: progress sequence, stop, failed start, errors deep in a chain, input swap,
// suspension when idle, destruction.
#include "support/pipeline_doubles.h"

#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// What the callbacks of one output have recorded. Progress and Done are plain values because Watch
// expects their callbacks on the main thread; the error flag and count are atomic because an error
// can be reported from the worker.
struct TEvents {
    std::vector<int32_t> Progress;
    int32_t Done = 0;
    std::vector<std::string> Errors;
    std::atomic<bool> ErrorOnCallerThread{false};
    std::atomic<int32_t> ErrorCount{0};
};

// Connects all three callbacks to Events. The thread that calls Watch is remembered, so an error
// reported from within StartOutput can be told from one reported by the worker.
void Watch(TAudioOutput& Output, TEvents& Events) {
    const auto caller = std::this_thread::get_id();
    Output.OnProgress = [&Output, &Events](TComponent* Sender) {
        EXPECT_EQ(Sender, &Output);
        EXPECT_TRUE(MainThread::IsCurrent());
        Events.Progress.push_back(Output.ProgressPercent());
    };
    Output.OnDone = [&Output, &Events](TComponent* Sender) {
        EXPECT_EQ(Sender, &Output);
        EXPECT_TRUE(MainThread::IsCurrent());
        EXPECT_EQ(Output.OutputStatus(), osIdle);
        ++Events.Done;
    };
    Output.OnThreadException = [&Events, caller](TComponent*, const std::exception& E) {
        Events.ErrorOnCallerThread = std::this_thread::get_id() == caller;
        Events.Errors.push_back(E.what());
        // Counted last: a test that waits for the count finds the message already in Errors.
        ++Events.ErrorCount;
    };
}

// The bytes a source is expected to deliver from its start, whatever the size of its reads, for
// comparison with a whole run's output.
std::vector<uint8_t> Pattern(int32_t Bytes) {
    std::vector<uint8_t> result(static_cast<size_t>(Bytes));
    for (int32_t i = 0; i < Bytes; ++i)
        result[static_cast<size_t>(i)] = TPatternSource::PatternByte(i);
    return result;
}

TEST(RunControl, ProgressSequenceOfTwoRuns) {
    TPatternSource source(nullptr, 1000, 400);
    TRecordingOutput output(nullptr, 400);
    TEvents events;
    Watch(output, events);
    output.SetInput(&source);

    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
    // 1000 bytes in reads of 400 put the stream at 400, 800 and 1000, hence 40, 80 and 100
    // percent.
    EXPECT_EQ(events.Progress, (std::vector<int32_t>{40, 80, 100}));
    EXPECT_EQ(output.Written(), Pattern(1000));
    EXPECT_EQ(source.Ends, 1);

    // Only the progress is cleared. Done goes on counting, so the second run is over at 2.
    events.Progress.clear();
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 2; }));
    // The second run starts below the 100 the first one ended with, so it reports 0 first.
    EXPECT_EQ(events.Progress, (std::vector<int32_t>{0, 40, 80, 100}));
}

// Progress from the output's direct input, straight from the source or through a converter, for runs of
// 3 GB and 5 GB: each read moves the stream on by a billion bytes.
TEST(RunControl, ProgressPastTwoAndFourGigabytes) {
    struct Case {
        int64_t Total;
        bool ThroughConverter;
        std::vector<int32_t> Progress;
    };
    for (const Case& c :
         {Case{3000000000, false, {33, 67, 100}}, Case{3000000000, true, {33, 67, 100}},
          Case{5000000000, false, {20, 40, 60, 80, 100}}, Case{5000000000, true, {20, 40, 60, 80, 100}}}) {
        SCOPED_TRACE(testing::Message() << c.Total << (c.ThroughConverter ? " through a converter" : ""));
        TPatternSource source(nullptr, c.Total, 400);
        // A read delivers 400 bytes and skips the rest of a billion, so 3 GB takes three reads:
        // 33.3, 66.7 and 100 percent, reported as 33, 67 and 100. The totals lie above 2^31 and
        // 2^32, where a 32-bit size or position would give other percentages.
        source.SkipPerRead = 1000000000 - 400;
        TPassConverter converter(nullptr, 400);
        converter.SetInput(&source);
        TRecordingOutput output(nullptr, 400);
        TEvents events;
        Watch(output, events);
        // The cast gives both branches of the conditional one common type.
        output.SetInput(c.ThroughConverter ? static_cast<TAudioInput*>(&converter) : &source);
        output.StartOutput();
        ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
        EXPECT_EQ(events.Progress, c.Progress);
        // Asked of the direct input, so in the converter cases it is the converter that must carry
        // the full 64-bit total.
        EXPECT_EQ(output.Input()->Size(), c.Total);
        EXPECT_EQ(output.Input()->Position(), c.Total);
    }
}

TEST(RunControl, UnknownSizeReportsMinusOneOnce) {
    TPatternSource source(nullptr, 1000, 400);
    source.UnknownSize = true;
    TRecordingOutput output(nullptr, 400);
    TEvents events;
    Watch(output, events);
    output.SetInput(&source);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
    // Without a size there is no percentage. The reads all give the same -1, and an unchanged
    // value is not reported again.
    EXPECT_EQ(events.Progress, (std::vector<int32_t>{-1}));
}

TEST(RunControl, RefusalsRaiseAndChangeNothing) {
    TRecordingOutput output(nullptr);
    try {
        output.StartOutput();
        FAIL() << "no input";
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "Input is not assigned");
    }
    TPatternSource source(nullptr, 1000000, 10);
    // Held reads keep the first run from finishing, so the second start is certain to meet a busy
    // output.
    source.HoldReads = true;
    output.SetInput(&source);
    TEvents events;
    Watch(output, events);
    output.StartOutput();
    try {
        output.StartOutput();
        FAIL() << "second start";
    } catch (const EAudioException& E) {
        EXPECT_STREQ(E.what(), "Component is Busy");
    }
    // The stop is asked for while reads are still held. It must return without waiting for the run
    // to end, since the reads are released only on the next line.
    output.StopOutput();
    source.HoldReads = false;
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
}

TEST(RunControl, StopDuringRunClosesOnceAndCallsDoneOnce) {
    TPatternSource source(nullptr, 100000000, 64);
    TRecordingOutput output(nullptr, 64);
    TEvents events;
    Watch(output, events);
    output.SetInput(&source);
    output.StartOutput();
    // Ten reads show that the run is under way. At 64 bytes each the source would need 1,562,500,
    // so the stop comes long before its end.
    ASSERT_TRUE(WaitUntil([&] { return source.Reads > 10; }));
    output.StopOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
    EXPECT_EQ(output.OutputStatus(), osIdle);
    EXPECT_EQ(output.Closes, 1);
    EXPECT_EQ(source.Ends, 1);
    EXPECT_LT(output.Written().size(), 100000000u);
    EXPECT_TRUE(events.Errors.empty());
    // Nothing else arrives later.
    WaitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(events.Done, 1);
}

TEST(RunControl, FailedPrepareReportsOnCallerThreadAndStaysIdle) {
    TPatternSource source(nullptr, 1000, 400);
    TRecordingOutput output(nullptr);
    output.FailPrepare = true;
    TEvents events;
    Watch(output, events);
    output.SetInput(&source);
    // A failed prepare goes to OnThreadException and does not leave StartOutput as an exception.
    // It is reported before StartOutput returns, so the count is checked without waiting.
    EXPECT_NO_THROW(output.StartOutput());
    EXPECT_EQ(events.ErrorCount, 1);
    EXPECT_TRUE(events.ErrorOnCallerThread);
    EXPECT_EQ(events.Errors.front(), "cannot prepare");
    EXPECT_EQ(output.OutputStatus(), osIdle);
    // An output that could not be prepared is not closed either.
    EXPECT_EQ(output.Closes, 0);
    // The condition never holds, so this just lets 50 ms pass in which an unwanted OnDone could
    // still arrive.
    WaitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(events.Done, 0);
    // The output can start again at once.
    output.FailPrepare = false;
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
}

TEST(RunControl, ErrorDeepInChainLeavesNoLockAndNoDone) {
    TPatternSource source(nullptr, 100000, 100);
    // The failure comes after some data has already been read, and has to pass through both
    // converters to reach the output. The sizes 100, 1000, 700 and 500 differ, so the stages do
    // not read in step.
    source.FailOnRead = 3;
    TPassConverter first(nullptr, 1000), second(nullptr, 700);
    first.SetInput(&source);
    second.SetInput(&first);
    TRecordingOutput output(nullptr, 500);
    TEvents events;
    Watch(output, events);
    output.SetInput(&second);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.ErrorCount == 1; }));
    EXPECT_FALSE(events.ErrorOnCallerThread);
    EXPECT_EQ(events.Errors.front(), "read failed");
    EXPECT_EQ(output.OutputStatus(), osIdle);
    EXPECT_EQ(events.Done, 0);
    // Both converters must have ended their reading, or the next start would find them busy.
    EXPECT_FALSE(first.Busy());
    EXPECT_FALSE(second.Busy());

    // The next run starts and reads the whole source.
    source.FailOnRead = 0;
    // The count goes back to zero with the failure switched off, so the second run starts like a
    // first one.
    source.Reads = 0;
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
    // An exact match also shows that no bytes of the failed run are left in the converters or in
    // the output.
    EXPECT_EQ(output.Written(), Pattern(100000));
}

TEST(RunControl, InputSwappedWhileRunReads) {
    TPatternSource first(nullptr, 100000000, 100);
    TPatternSource second(nullptr, 3000, 100);
    TRecordingOutput output(nullptr, 100);
    TEvents events;
    Watch(output, events);
    output.SetInput(&first);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return first.Reads > 5; }));
    first.HoldReads = true;
    // Makes sure the worker is inside a held read. Otherwise the swap could fall between two reads
    // and would have nothing to wait for.
    ASSERT_TRUE(WaitUntil([&] { return first.InRead.load(); }));
    // The swap begins the new input at once but waits for the read in progress before ending the old one.
    std::thread releaser([&] {
        // SetInput blocks the test's own thread, so another one has to release the read. It does
        // so only after the second input has begun, which proves the order: the new input begins,
        // the read finishes, the old input ends.
        while (second.Begins == 0)
            std::this_thread::yield();
        EXPECT_EQ(first.Ends, 0);
        first.HoldReads = false;
    });
    output.SetInput(&second);
    releaser.join();
    EXPECT_EQ(first.Ends, 1);
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
    const std::vector<uint8_t> written = output.Written();
    // Bytes of the first input come before those of the second, so just the last 3000 are
    // compared; this check keeps that range inside the vector.
    ASSERT_GE(written.size(), 3000u);
    // The run ends with the whole of the second input.
    EXPECT_TRUE(std::equal(written.end() - 3000, written.end(), Pattern(3000).begin()));
    EXPECT_EQ(second.Ends, 1);
}

TEST(RunControl, SettingInputOnIdleComponentsBeginsNothing) {
    TPatternSource source(nullptr, 100, 10);
    TPassConverter converter(nullptr);
    TRecordingOutput output(nullptr);
    converter.SetInput(&source);
    output.SetInput(&converter);
    // A converter set as its own input ignores the call and keeps its source, so the chain cannot
    // become a loop.
    converter.SetInput(&converter);
    EXPECT_EQ(converter.Input(), &source);
    EXPECT_EQ(source.Begins, 0);
    EXPECT_EQ(source.Ends, 0);
}

TEST(RunControl, DestroyingTheInputDuringARunEndsItWithoutReadingIt) {
    TComponent owner(nullptr);
    // Source and converter are made on the heap under an owner, so that Free can destroy each at a
    // chosen moment.
    auto* source = new TPatternSource(&owner, 100000000, 100);
    auto* converter = new TPassConverter(&owner, 1000);
    converter->SetInput(source);
    TRecordingOutput output(nullptr, 100);
    TEvents events;
    Watch(output, events);
    output.SetInput(converter);
    output.StartOutput();
    ASSERT_TRUE(WaitUntil([&] { return source->Reads > 5; }));
    // Freed while the worker reads through the converter. By the time Free returns the converter
    // has let go of it, and the run then ends with OnDone.
    TComponent::Free(source);
    EXPECT_EQ(converter->Input(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
    TComponent::Free(converter);
    EXPECT_EQ(output.Input(), nullptr);
}

TEST(RunControl, SuspendWhenIdle) {
    for (const bool suspend : {true, false}) {
        SCOPED_TRACE(suspend);
        TPatternSource source(nullptr, 1000, 400);
        TRecordingOutput output(nullptr, 400);
        output.SetSuspendWhenIdle(suspend);
        TEvents events;
        Watch(output, events);
        output.SetInput(&source);
        output.StartOutput();
        ASSERT_TRUE(WaitUntil([&] { return events.Done == 1; }));
        EXPECT_EQ(output.OutputStatus(), osIdle);
        if (suspend) {
            ASSERT_TRUE(WaitUntil([&] { return output.WorkerSuspended(); }));
        } else {
            // An idle worker that does not suspend waits instead of making passes.
            WaitUntil([] { return false; }, std::chrono::milliseconds(30));
            const int32_t passes = output.Passes;
            WaitUntil([] { return false; }, std::chrono::milliseconds(100));
            // A worker that kept looping would make many passes in 100 ms; one is allowed for a
            // pass just under way.
            EXPECT_LE(output.Passes - passes, 1);
            // A stop on the idle output still ends one (empty) run with OnDone.
            output.StopOutput();
            ASSERT_TRUE(WaitUntil([&] { return events.Done == 2; }));
            // The empty run closes nothing, so the count is still that of the first run.
            EXPECT_EQ(output.Closes, 1);
        }
        // The next start is picked up at once in both cases.
        output.StartOutput();
        // With suspension this is the second run. Without it the empty run counts too, which makes
        // three.
        ASSERT_TRUE(WaitUntil([&] { return events.Done == (suspend ? 2 : 3); }));
        // The pattern appears once after two or three runs, so Written holds the last run alone.
        EXPECT_EQ(output.Written(), Pattern(1000));
    }
}

TEST(RunControl, DestroyingOutputsReturnsPromptly) {
    TPatternSource source(nullptr, 1000, 400);
    { TRecordingOutput neverStarted(nullptr); }
    {
        TRecordingOutput suspended(nullptr);
        TEvents events;
        Watch(suspended, events);
        suspended.SetInput(&source);
        suspended.StartOutput();
        // Leaving the block now destroys an output whose worker is suspended, the opposite of the
        // busy one below.
        ASSERT_TRUE(WaitUntil([&] { return suspended.WorkerSuspended(); }));
    }
    {
        // Destroyed while its worker waits for OnProgress on the main thread: the destructor serves it.
        TPatternSource endless(nullptr, 100000000, 100);
        auto* busy = new TRecordingOutput(nullptr, 100);
        // The callback holds a reference to this counter and can still run inside the destructor,
        // so the counter has to live until the delete is over.
        int32_t progressCalls = 0;
        busy->OnProgress = [&](TComponent*) { ++progressCalls; };
        busy->SetInput(&endless);
        busy->StartOutput();
        // A thousand reads are a small part of the million this source needs, so the run is still
        // going at the delete.
        ASSERT_TRUE(WaitUntil([&] { return endless.Reads > 1000; }));
        delete busy;
        // The source outlives the output, and the destructor must have ended the reading on it.
        EXPECT_FALSE(endless.Busy());
    }
}

} // namespace

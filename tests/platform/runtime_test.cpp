// The runtime: rounding and integer parsing, streams and their errors, components, threads and the
// main-thread queue.
#include "platform/component.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "platform/numbers.h"
#include "platform/streams.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Numbers, RoundingRules) {
    struct Case {
        double Value;
        int64_t Even, Up;
    };
    // Ties tell the rules apart: 2.5 goes to the even 2 or up to 3, and -2.5 goes to -2 both times
    // because up means towards plus infinity. Values beyond int64_t stop at its limits.
    for (const Case c : {Case{2.5, 2, 3}, Case{3.5, 4, 4}, Case{-2.5, -2, -3}, Case{0.49999, 0, 0},
                         Case{1e30, INT64_MAX, INT64_MAX}, Case{-1e30, INT64_MIN, INT64_MIN}}) {
        EXPECT_EQ(RoundHalfEven(c.Value), c.Even) << c.Value;
        EXPECT_EQ(RoundHalfUp(c.Value), c.Up) << c.Value;
    }
    // The product is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(MulWrap32(0x10000, 0x10000), 0);
    EXPECT_EQ(AddWrap32(INT32_MAX, 1), INT32_MIN);
}

TEST(Numbers, StrToInt) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    // 2147483648 is one more than INT32_MAX, so it must be refused and not wrapped to a negative
    // number.
    for (const char* bad : {"", "4a", "1.5", "2147483648", " ", "-"}) {
        try {
            StrToInt(bad);
            FAIL() << bad;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), std::string("'") + bad + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(StrToIntDef("x", 5), 5);
}

class Streams : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes with everything in it.
    std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("qpx-streams-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(Dir); }
    void TearDown() override { std::filesystem::remove_all(Dir); }
};

TEST_F(Streams, FileRoundTripAndErrors) {
    const std::string path = (Dir / "a file ä.bin").string();
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer("abcdef", 6);
        // Writing in the middle replaces bytes without cutting the rest: abcdef becomes abXYef and
        // the size stays 6.
        out.SetPosition(2);
        out.WriteBuffer("XY", 2);
        EXPECT_EQ(out.Size(), 6);
    }
    {
        TFileStream in(path, fmOpenRead | fmShareDenyWrite);
        char buffer[8] = {};
        // Read may return fewer bytes than asked for, here 6 of 8, whereas ReadBuffer throws when
        // it cannot fill the request. The zeroed buffer ends the string for the comparison.
        EXPECT_EQ(in.Read(buffer, 8), 6);
        EXPECT_STREQ(buffer, "abXYef");
        EXPECT_THROW(in.ReadBuffer(buffer, 1), EReadError);
    }

    const std::string missing = (Dir / "missing.wav").string();
    try {
        TFileStream nothing(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // Creating replaces the content, but not of a file someone holds exclusively.
    {
        TFileStream holder(path, fmOpenReadWrite | fmShareExclusive);
        // The refused creation must leave the file whole, which the size of 6 below confirms;
        // truncating before checking the lock would empty it.
        EXPECT_THROW(TFileStream(path, fmCreate | fmShareExclusive), EFCreateError);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 6u);
    { TFileStream replaced(path, fmCreate); }
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // A FIFO is refused at once instead of waiting for a writer.
    const std::string fifo = (Dir / "pipe.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        // A plain blocking open for reading would hang here, as no writer ever comes. The expected
        // message carries the system's text for a seek on a pipe.
        TFileStream pipe(fifo, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(), "Cannot open file \"" + fifo + "\". Illegal seek");
    }

    const std::string inFolder = (Dir / "no-folder" / "x.wav").string();
    EXPECT_THROW(TFileStream(inFolder, fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(Dir.string(), fmOpenRead), EFOpenError);
}

TEST_F(Streams, FullDeviceRaisesWriteErrorWithReason) {
    // This Linux device opens normally but fails each write with "no space left", so the error
    // comes from the write.
    TFileStream full("/dev/full", fmOpenWrite);
    try {
        full.WriteBuffer("x", 1);
        FAIL();
    } catch (const EWriteError& E) {
        EXPECT_EQ(E.Message(), "Stream write error. No space left on device");
    }
}

TEST_F(Streams, MemoryStream) {
    TMemoryStream stream;
    stream.WriteBuffer("hello", 5);
    // Position 10 is past the 5 bytes written, so the next write must fill the gap 5 to 9 with
    // zeros.
    stream.Seek(10, TSeekOrigin::soBeginning);
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(stream.Memory()[7], 0);
    stream.Seek(-1, TSeekOrigin::soEnd);
    char c = 0;
    // Five bytes are asked for but c holds one; this relies on only one byte being left before the
    // end.
    EXPECT_EQ(stream.Read(&c, 5), 1);
    EXPECT_EQ(c, '!');
    // The position was 11, beyond the new end, and must be pulled back to 3.
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);
    // Bytes that come back after a shrink read as zero, and growing far keeps what was there.
    stream.SetSize(5);
    EXPECT_EQ(stream.Memory()[3], 0);
    EXPECT_EQ(stream.Memory()[4], 0);
    stream.SetSize(3);
    std::vector<uint8_t> big(1 << 20, 7);
    stream.Seek(0, TSeekOrigin::soEnd);
    stream.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
    // Growing to 200 MiB must keep the 3 old bytes and the 1 MiB of sevens, and everything after
    // them must read as zero.
    stream.SetSize(int64_t{200} << 20);
    ASSERT_EQ(stream.Size(), (int64_t{200} << 20));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), 3), "hel");
    EXPECT_EQ(stream.Memory()[3 + (1 << 20) - 1], 7);
    EXPECT_EQ(stream.Memory()[3 + (1 << 20)], 0);
    EXPECT_EQ(stream.Memory()[(int64_t{200} << 20) - 1], 0);
    stream.SetSize(3);
    const std::string path = (Dir / "m.bin").string();
    stream.SaveToFile(path);
    TMemoryStream loaded;
    loaded.LoadFromFile(path);
    ASSERT_EQ(loaded.Size(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.Memory()), 3), "hel");
}

// A component that logs its own destruction when given a log, and drops its Watched pointer once
// that component is reported as removed, so that it never keeps a dangling pointer.
struct TRecorder : TComponent {
    using TComponent::TComponent;
    std::vector<std::string>* Log = nullptr;
    TComponent* Watched = nullptr;
    ~TRecorder() override {
        if (Log != nullptr)
            Log->push_back("destroy " + Name());
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        if (Operation == opRemove && AComponent == Watched)
            Watched = nullptr;
        TComponent::Notification(AComponent, Operation);
    }
};

TEST(Components, OwnerDestroysInReverseOrderAndNoticesArrive) {
    std::vector<std::string> log;
    TRecorder* outsider = new TRecorder(nullptr);
    {
        TComponent owner(nullptr);
        auto* first = new TRecorder(&owner);
        first->SetName("first");
        first->Log = &log;
        auto* second = new TRecorder(&owner);
        second->SetName("second");
        second->Log = &log;
        second->Watched = first;
        outsider->Watched = first;
        // The outsider has no owner to pass notices on, so it must ask for this one; second shares
        // its owner with first and is told without asking.
        outsider->FreeNotification(first);
        TComponent::Free(first);
        EXPECT_EQ(second->Watched, nullptr);
        EXPECT_EQ(outsider->Watched, nullptr);
        auto* third = new TRecorder(&owner);
        third->SetName("third");
        third->Log = &log;
    }
    // first is freed by hand inside the block. The owner then destroys what is left, newest first:
    // third before second.
    EXPECT_EQ(log, (std::vector<std::string>{"destroy first", "destroy third", "destroy second"}));
    delete outsider;
}

class TCountingThread : public TThread {
public:
    // The order matters: the flag is set first, then a suspended thread is woken to see it, and
    // the wait ends before Rounds is destroyed. Without Resume the wait could last forever.
    ~TCountingThread() override {
        Terminate();
        Resume();
        WaitFor();
    }
    std::atomic<int32_t> Rounds{0};

protected:
    void Execute() override {
        while (!Terminated()) {
            ++Rounds;
            SuspendSelf();
        }
    }
};

TEST(Threads, CreatedSuspendedResumedAndSuspendingItself) {
    TCountingThread thread;
    EXPECT_FALSE(thread.Started());
    EXPECT_TRUE(thread.Suspended());
    thread.Resume();
    // The count rises before the thread suspends itself, so both are awaited before the next
    // Resume. The deadline turns a stuck thread into a failed test instead of a hang.
    const auto waitFor = [&](int32_t rounds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(thread.Rounds == rounds && thread.Suspended()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return thread.Rounds == rounds && thread.Suspended();
    };
    ASSERT_TRUE(waitFor(1));
    thread.Resume();
    ASSERT_TRUE(waitFor(2));
}

class TSyncThread : public TThread {
public:
    ~TSyncThread() override { WaitFor(); }
    std::string Caught;
    bool RanOnMain = false;

protected:
    void Execute() override {
        try {
            // The call runs on the main thread, but its exception must come out of Synchronize
            // here, on the worker, where the catch keeps the text for the test to read after
            // WaitFor.
            Synchronize([this] {
                RanOnMain = MainThread::IsCurrent();
                throw std::runtime_error("from main");
            });
        } catch (const std::exception& E) {
            Caught = E.what();
        }
    }
};

TEST(Threads, SynchronizeRunsOnMainAndCarriesTheErrorBack) {
    TSyncThread thread;
    thread.Resume();
    // WaitFor on the main thread serves the queued call.
    thread.WaitFor();
    EXPECT_TRUE(thread.RanOnMain);
    EXPECT_EQ(thread.Caught, "from main");
}

TEST(MainQueue, PostedCallsRunInOrderOnProcessMessages) {
    std::vector<int> order;
    // Joining the poster first ensures that both calls are queued, so the empty list below shows
    // that Post itself runs nothing.
    std::thread poster([&] {
        MainThread::Post([&] { order.push_back(1); });
        MainThread::Post([&] { order.push_back(2); });
    });
    poster.join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(MainThread::WaitForMessages(std::chrono::milliseconds(1000)));
    ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const uint32_t start = GetTickCount();
    EXPECT_FALSE(MainThread::WaitForMessages(std::chrono::milliseconds(20)));
    // One millisecond of slack is left for timer granularity, and the unsigned difference stays
    // right when the tick counter wraps around.
    EXPECT_GE(GetTickCount() - start, 19u);
}

} // namespace

// The queue that moves finished rows' files to their final names: in the order they came, off the calling
// thread, and nothing added is lost when the queue goes.
#include "app/commit_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

TEST(CommitQueue, RunsInOrderOffTheCallersThreadWithoutHoldingItUp) {
    TCommitQueue queue;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> order;
    std::atomic<bool> otherThread{true};
    const std::thread::id caller = std::this_thread::get_id();
    // The first work blocks until the caller lets it go: Add returned meanwhile for every later one.
    queue.Add([&] {
        released.wait();
        order.push_back(0);
    });
    for (int i = 1; i < 5; ++i)
        queue.Add([&, i] {
            otherThread = otherThread && std::this_thread::get_id() != caller;
            order.push_back(i);
        });
    EXPECT_TRUE(order.empty());
    release.set_value();
    queue.WaitIdle();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(otherThread);
}

TEST(CommitQueue, WorkStillQueuedRunsBeforeTheQueueGoes) {
    std::atomic<int> ran{0};
    {
        TCommitQueue queue;
        for (int i = 0; i < 20; ++i)
            queue.Add([&] { ++ran; });
    }
    EXPECT_EQ(ran, 20);
    TCommitQueue unused;
    unused.WaitIdle();
}

} // namespace

// The event pump: the program's message processing also runs Qt's events, and a call a worker queues wakes
// Qt's idle loop, which serves it while the worker waits.
#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <thread>

namespace {

TEST(TEventPumpTest, ProcessMessagesAlsoRunsQtsPendingEvents) {
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    MainThread::ProcessMessages();
    EXPECT_TRUE(ran);
}

TEST(TEventPumpTest, WorkersSynchronousCallsAreServedWhileQtsLoopIsIdle) {
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(20000);
    int served = 0;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            MainThread::Send([&] { ++served; });
        MainThread::Post([&] { loop.quit(); });
    });
    loop.exec();
    worker.join();
    EXPECT_TRUE(bound.isActive());
    EXPECT_EQ(served, 50);
}

TEST(TEventPumpTest, ACallQueuedFromQtsLoopRunsOnceAndInOrder) {
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        MainThread::Post([&order, i] { order.push_back(i); });
    QApplication::processEvents();
    MainThread::ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

} // namespace

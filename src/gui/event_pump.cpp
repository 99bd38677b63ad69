#include "gui/event_pump.h"

#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

// Main thread only. Set while Qt's events are processed from the queue or the queue is served from Qt's
// loop, so that neither runs the other again inside itself: worker calls arriving in a burst would otherwise
// nest one event pump in another.
bool Nested = false;
std::function<void(const std::exception&)> ErrorHandler;

class TNesting {
public:
    TNesting() : FWas(Nested) { Nested = true; }
    ~TNesting() { Nested = FWas; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

private:
    bool FWas;
};

void ServeQueue() {
    const TNesting nesting;
    try {
        MainThread::ProcessMessages();
    } catch (const std::exception& E) {
        // No exception may pass through Qt's event loop.
        if (ErrorHandler)
            ErrorHandler(E);
    }
}

} // namespace

void InstallEventPump(std::function<void(const std::exception&)> OnError) {
    ErrorHandler = std::move(OnError);
    MainThread::SetEventPump([] {
        if (Nested)
            return;
        const TNesting nesting;
        QCoreApplication::processEvents();
    });
    // Runs on the thread that queued the call; posting to the application object is thread-safe.
    MainThread::SetQueueNotifier([] {
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, &ServeQueue, Qt::QueuedConnection);
    });
}

void RemoveEventPump() {
    MainThread::SetQueueNotifier({});
    MainThread::SetEventPump({});
    ErrorHandler = {};
}

/*
 * Builds D-Bus messages for the launcher's progress and for notifications, and sends them on the
 * session bus without expecting a result. Progress passes a filter that drops repeats of the same
 * percentage, while each notification is sent on. The two builders are static and touch no bus, so
 * their messages can be examined without a desktop.
 */
#include "gui/desktop_feedback.h"

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>

#include <cmath>

void TDesktopFeedback::ShowProgress(std::optional<double> Fraction) {
    // Whole percents: 0.554 gives 55 and 0.556 gives 56. No progress is -1, which is also the
    // starting value, so hiding a bar before any was shown sends nothing.
    const int shown = Fraction ? static_cast<int>(std::lround(*Fraction * 100)) : -1;
    if (shown == FShown)
        return;
    FShown = shown;
    Send(LauncherUpdate(Fraction));
}

void TDesktopFeedback::Notify(const QString& Summary, const QString& Body) {
    Send(Notification(Summary, Body));
}

QDBusMessage TDesktopFeedback::LauncherUpdate(std::optional<double> Fraction) {
    QDBusMessage message = QDBusMessage::createSignal("/com/canonical/unity/launcherentry/quillaphonetix",
                                                      "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties;
    properties.insert("progress", Fraction.value_or(0.0));
    properties.insert("progress-visible", Fraction.has_value());
    message << QString("application://") + DesktopEntry << properties;
    return message;
}

QDBusMessage TDesktopFeedback::Notification(const QString& Summary, const QString& Body) {
    QDBusMessage message =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    QVariantMap hints;
    // Cuts the 8 characters of ".desktop", as the hint takes the entry's name without its suffix;
    // DesktopEntry must keep that ending.
    hints.insert("desktop-entry", QString(DesktopEntry).chopped(8));
    // Application name, no notification to replace, icon, texts, no actions, hints, the server's timeout.
    message << QString("Quillaphonetix") << 0u << QString("quillaphonetix") << Summary << Body
            << QStringList() << hints << -1;
    return message;
}

void TDesktopFeedback::Send(const QDBusMessage& Message) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Sent without waiting for an answer: the window never waits for the desktop.
    if (bus.isConnected())
        bus.send(Message);
}

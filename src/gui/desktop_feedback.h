// TDesktopFeedback: what the desktop shows of a job outside the window, over the session's D-Bus: the job's
// progress on the program's dock or task bar entry (the Unity launcher API, which docks and task bars of
// several desktops follow) and a notification when a job ends while the window is not active (the
// freedesktop notifications). Without a session bus nothing is sent.
#pragma once

#include <QDBusMessage>
#include <QString>

#include <optional>

class TDesktopFeedback {
public:
    // The desktop entry the launcher knows the program by.
    static constexpr const char* DesktopEntry = "quillaphonetix.desktop";

    // The job's progress (0 to 1), or nothing to take the bar away.
    void ShowProgress(std::optional<double> Fraction);
    void Notify(const QString& Summary, const QString& Body);

    // The messages sent, for their callers and tests.
    static QDBusMessage LauncherUpdate(std::optional<double> Fraction);
    static QDBusMessage Notification(const QString& Summary, const QString& Body);

private:
    static void Send(const QDBusMessage& Message);
    // The last progress shown in percent, so that not every report of a row becomes a message.
    int FShown = -1;
};

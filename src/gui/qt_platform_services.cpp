/*
 * Carries out the program's desktop requests with Qt: dialogs, launching web pages, icon and font
 * lookups, and control of the main window. Text arrives as std::string, is turned into QString for
 * Qt and goes back the same way. Attach supplies the window and the list, held in guarded pointers
 * that turn null when the widgets are destroyed, so they are tested before use. Launching a page
 * outlives its call: the process stays a child of FOpeners, and its signals deal with the outcome
 * later.
 */
#include "gui/qt_platform_services.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString Text(const std::string& Value) {
    return QString::fromStdString(Value);
}

} // namespace

TQtPlatformServices::TQtPlatformServices() : FOpeners(std::make_unique<QObject>()) {}

TQtPlatformServices::~TQtPlatformServices() {
    for (QProcess* opener : FOpeners->findChildren<QProcess*>()) {
        // Disconnecting comes first, or the kill would arrive as a failed run and open a message
        // box during shutdown.
        opener->disconnect();
        // A browser it started goes on; only the opener waiting for it ends.
        opener->kill();
        // The killed process gets up to a second to end, so it is normally gone when FOpeners
        // deletes its QProcess.
        opener->waitForFinished(1000);
    }
}

void TQtPlatformServices::Attach(QWidget* MainWindow, QWidget* FileList) {
    FWindow = MainWindow;
    FList = FileList;
}

QString TQtPlatformServices::QtFileFilter(const std::string& Filter) {
    const QStringList parts = Text(Filter).split('|');
    QStringList filters;
    // Names and patterns alternate, so the loop takes them in pairs; a last name without patterns
    // is dropped, and an empty Filter gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    return filters.join(";;");
}

std::vector<std::string> TQtPlatformServices::OpenFileDialog(const std::string& Filter) {
    QFileDialog dialog(FWindow);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtFileFilter(Filter).split(";;"));
    // "LOUD.WAV" and "Song.Mp3" are listed by the same patterns as "song.wav".
    dialog.setFilter((dialog.filter() | QDir::Hidden) & ~QDir::CaseSensitive);
    std::vector<std::string> chosen;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles())
            chosen.push_back(file.toStdString());
    // A cancelled dialog gives an empty list, not an error.
    return chosen;
}

std::optional<std::string> TQtPlatformServices::BrowseForFolder(const std::string& Current) {
    const QString folder = QFileDialog::getExistingDirectory(FWindow, QString(), Text(Current));
    // Qt returns an empty path when the user cancels.
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

void TQtPlatformServices::ShowMessage(const std::string& Text) {
    // The parameter hides the Text helper here, so the conversion is written out.
    QString message = QString::fromStdString(Text);
    message.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), message, QMessageBox::Ok, FWindow);
    // An address in a message can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// Web pages go to the desktop's opener, whose failure (no browser set up) shows only in its exit code; with
// no opener at all, and no browser named by the environment, nothing could open the page.
bool TQtPlatformServices::OpenAddress(const std::string& Address) {
    // Adds a scheme to a bare host name and turns an absolute path into a file URL, which the next
    // test looks for.
    const QUrl url = QUrl::fromUserInput(Text(Address));
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (url.isLocalFile() || (opener.isEmpty() && !qEnvironmentVariableIsEmpty("BROWSER")))
        return QDesktopServices::openUrl(url);
    if (opener.isEmpty())
        return false;
    auto* process = new QProcess(FOpeners.get());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Runs after OpenAddress has returned, so Address is captured by copy. Disconnecting first
    // keeps one failure from being told twice, and deleteLater is needed because the process is
    // still emitting the signal that led here.
    const auto failed = [this, process, Address] {
        process->disconnect();
        process->deleteLater();
        ShowMessage(NoBrowserMessage(Address));
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int Code, QProcess::ExitStatus Status) {
                         // A crash counts as failure whatever its code, and so does a normal exit
                         // with, say, code 3.
                         if (Status != QProcess::NormalExit || Code != 0)
                             return failed();
                         process->deleteLater();
                     });
    // A program that could not start never emits finished, so it is reported from here. Other
    // errors are passed over, since a crash reaches the handler above as well.
    QObject::connect(process, &QProcess::errorOccurred, process, [failed](QProcess::ProcessError Error) {
        if (Error == QProcess::FailedToStart)
            failed();
    });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    // True means only that the opener was launched; a later failure reaches the user through
    // ShowMessage.
    return true;
}

std::string TQtPlatformServices::DesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::optional<std::string> TQtPlatformServices::FileIcon(const std::string& Path) {
    // The row's icon is the file's own, as the desktop's icon provider draws it.
    const QFileInfo file(Text(Path));
    // The icon is fetched only to learn that there is one; the caller gets the path back as its
    // name.
    if (!file.exists() || QFileIconProvider().icon(file).isNull())
        return std::nullopt;
    return Path;
}

int32_t TQtPlatformServices::TextWidth(const std::string& Text) {
    const QFontMetrics metrics(FList ? FList->font() : QApplication::font());
    return metrics.horizontalAdvance(QString::fromStdString(Text));
}

TRect TQtPlatformServices::ScreenRect() {
    const QScreen* screen = FWindow ? FWindow->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QRect area = screen->geometry();
    // The origin need not be 0: a screen to the right of one 1920 wide usually starts at x = 1920.
    return {area.x(), area.y(), area.width(), area.height()};
}

void TQtPlatformServices::Minimize() {
    if (FWindow)
        FWindow->showMinimized();
}

TRect TQtPlatformServices::WindowRect() {
    if (!FWindow)
        return {};
    const QRect frame = FWindow->frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TQtPlatformServices::SetWindowRect(const TRect& Rect) {
    if (!FWindow)
        return;
    FWindow->resize(Rect.Width, Rect.Height);
    FWindow->move(Rect.Left, Rect.Top);
}

void TQtPlatformServices::MovePointerBy(int32_t DeltaX, int32_t DeltaY) {
    QCursor::setPos(QCursor::pos() + QPoint(DeltaX, DeltaY));
}

void TQtPlatformServices::CloseMainWindow() {
    // close sends a close event first, so the window can still refuse.
    if (FWindow)
        FWindow->close();
}

// The Qt services: the dialogs with the list's filter, message boxes, addresses that no browser can open,
// icons, text widths in the list's font and the window's geometry.
#include "gui/qt_platform_services.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Acts on the modal dialog once it is up, as the person in front of it would.
void WhenModal(const std::function<void(QWidget*)>& Act) {
    // The dialog calls block until the dialog is closed, so this has to be called before them: the
    // timer then fires inside the dialog's own event loop. The function is captured by copy
    // because the caller's argument may be gone by then.
    QTimer::singleShot(0, [Act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog may not be up at the first turn of the loop, so the wait starts again until
        // there is one.
        if (modal == nullptr)
            return WhenModal(Act);
        Act(modal);
    });
}

// Real services whose message boxes are recorded instead of shown.
class TRecordingServices : public TQtPlatformServices {
public:
    // A real box would block the test until someone closed it.
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
    std::vector<std::string> Messages;
};

// The environment's variable for the length of a test.
class TEnvironmentVariable {
public:
    // The flag is kept besides the value because qgetenv returns an empty array both for a
    // variable that isn't set and for one set to nothing.
    explicit TEnvironmentVariable(const char* AName)
        : FName(AName), FWas(qgetenv(AName)), FSet(qEnvironmentVariableIsSet(AName)) {}
    // Puts the old value back, or removes the variable if it wasn't there before, also when an
    // assertion leaves the test early.
    ~TEnvironmentVariable() { FSet ? qputenv(FName, FWas) : qunsetenv(FName); }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* FName;
    QByteArray FWas;
    bool FSet;
};

TEST(TQtPlatformServicesTest, AnAddressNoBrowserCanOpenIsRefusedAtOnceOrToldWhenTheOpenerFails) {
    TScratchDir scratch;
    // Both guards have to exist before the variables are changed, or they would restore the
    // changed values.
    const TEnvironmentVariable path("PATH");
    const TEnvironmentVariable browser("BROWSER");
    qunsetenv("BROWSER");
    std::filesystem::create_directories(scratch.Path("bin"));
    // The search path now holds a single empty folder, so no opener can be found.
    qputenv("PATH", QByteArray::fromStdString(scratch.Path("bin")));
    const std::string address = "https://site.example/donate.html";
    TRecordingServices services;
    // With nothing to start, the refusal is the return value alone, and no message is shown.
    EXPECT_FALSE(services.OpenAddress(address));
    EXPECT_TRUE(services.Messages.empty());

    // The desktop's opener without a browser set up: it fails after it started.
    const std::string opener = scratch.Path("bin/xdg-open");
    // The script writes its first argument to a file and ends with code 3. It manages with the
    // bare search path because the shell is named in full and printf is built into it.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << scratch.Path("asked") << "'\nexit 3\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // True means only that the opener was started. Its failure is known later and arrives as a
    // message.
    EXPECT_TRUE(services.OpenAddress(address));
    // Waits up to 10 seconds and keeps the events running, without which the end of the process
    // wouldn't be noticed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !services.Messages.empty(); }, 10000));
    EXPECT_EQ(services.Messages, std::vector<std::string>{TPlatformServices::NoBrowserMessage(address)});
    std::ifstream asked(scratch.Path("asked"));
    // The script wrote this before it ended, so the file is complete once the message has come. It
    // shows that the address was passed on unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(asked), {}), address);
}

TEST(TQtPlatformServicesTest, FileFilterInQtsSpelling) {
    // The input alternates caption and patterns. Each pair becomes one entry, its semicolons turn
    // into spaces, and two semicolons part the entries.
    EXPECT_EQ(TQtPlatformServices::QtFileFilter(
                  "All suported formats|*.mp3;*.ogg;*.wav|Mp3|*.mp3|Ogg|*.ogg|Wav|*.wav"),
              "All suported formats (*.mp3 *.ogg *.wav);;Mp3 (*.mp3);;Ogg (*.ogg);;Wav (*.wav)");
    EXPECT_EQ(TQtPlatformServices::QtFileFilter(""), "");
}

TEST(TQtPlatformServicesTest, OpenDialogOffersTheFiltersAndReturnsTheChosenFilesOrNothing) {
    TScratchDir scratch;
    const std::string first = scratch.Write("a.wav", {1});
    const std::string second = scratch.Write("b.ogg", {1});
    TQtPlatformServices services;
    QStringList filters;
    WhenModal([&](QWidget* Modal) {
        auto* dialog = qobject_cast<QFileDialog*>(Modal);
        // An assertion in here leaves only this lambda, not the test around it.
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The names chosen next carry no folder, so the dialog has to stand in the scratch folder
        // first.
        dialog->setDirectory(QString::fromStdString(scratch.Path("")));
        // Several files are given to the dialog as quoted names parted by spaces.
        dialog->selectFile("\"a.wav\" \"b.ogg\"");
        // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::vector<std::string> chosen = services.OpenFileDialog("Mp3|*.mp3|Ogg|*.ogg;*.OGG");
    EXPECT_EQ(filters, (QStringList{"Mp3 (*.mp3)", "Ogg (*.ogg *.OGG)"}));
    EXPECT_EQ(chosen, (std::vector<std::string>{first, second}));

    WhenModal([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
    EXPECT_TRUE(services.OpenFileDialog("Wav|*.wav").empty());
}

TEST(TQtPlatformServicesTest, FolderBrowserReturnsTheFolderOrNothingWhenCancelled) {
    TScratchDir scratch;
    TQtPlatformServices services;
    WhenModal([](QWidget* Modal) { static_cast<QDialog*>(Modal)->accept(); });
    // Accepting without a choice returns the folder the dialog started in, compared in QDir's
    // absolute spelling.
    EXPECT_EQ(services.BrowseForFolder(scratch.Path("")),
              QDir(QString::fromStdString(scratch.Path(""))).absolutePath().toStdString());
    WhenModal([](QWidget* Modal) { static_cast<QDialog*>(Modal)->reject(); });
    EXPECT_EQ(services.BrowseForFolder(scratch.Path("")), std::nullopt);
}

TEST(TQtPlatformServicesTest, MessageBoxShowsTheTextWithItsLineBreakUnderTheProgramsTitle) {
    TQtPlatformServices services;
    QString title;
    QString text;
    WhenModal([&](QWidget* Modal) {
        auto* box = qobject_cast<QMessageBox*>(Modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        // Closing the box lets the blocked ShowMessage return, after which the copied texts can be
        // compared.
        box->accept();
    });
    services.ShowMessage("A shortcut of the software has been added to  \r\n your  desktop");
    EXPECT_EQ(title, "Quillaphonetix");
    // The carriage return is dropped and the line feed kept, while the double spaces stay as they
    // were.
    EXPECT_EQ(text, "A shortcut of the software has been added to  \n your  desktop");
}

TEST(TQtPlatformServicesTest, IconsTextWidthsAndWindowGeometry) {
    TScratchDir scratch;
    const std::string file = scratch.Write("song.wav", {1, 2});
    TQtPlatformServices services;
    // No window is attached yet, so the width is 0 and the two calls after it must simply return.
    EXPECT_EQ(services.WindowRect().Width, 0);
    services.Minimize();
    services.CloseMainWindow();

    // The icon of an existing file is known by the file's own path; a missing file has none.
    EXPECT_EQ(services.FileIcon(file), file);
    EXPECT_EQ(services.FileIcon(scratch.Path("missing.wav")), std::nullopt);

    QWidget window(nullptr, Qt::FramelessWindowHint);
    // Declared after its parent, the list is destroyed first, so the window doesn't try to delete
    // an object on the stack.
    QTreeWidget list(&window);
    QFont big = list.font();
    // A clearly larger font makes it visible below whether widths are measured in the list's font
    // or in the application's.
    big.setPointSize(big.pointSize() * 3);
    list.setFont(big);
    services.Attach(&window, &list);
    EXPECT_EQ(services.TextWidth("Wav Windows PCM 44100Hz Stereo"),
              QFontMetrics(big).horizontalAdvance("Wav Windows PCM 44100Hz Stereo"));
    EXPECT_GT(services.TextWidth("Wav"), QFontMetrics(QApplication::font()).horizontalAdvance("Wav"));

    window.show();
    services.SetWindowRect({10, 20, 650, 560});
    const TRect rect = services.WindowRect();
    EXPECT_EQ(rect.Left, 10);
    EXPECT_EQ(rect.Top, 20);
    EXPECT_EQ(rect.Width, 650);
    EXPECT_EQ(rect.Height, 560);
    // The program's sizes leave the window resizable.
    EXPECT_NE(window.minimumSize(), window.maximumSize());
    EXPECT_GT(services.ScreenRect().Width, 0);
    // The same call as at the start, but now with a window attached, so this time it has to close
    // it.
    services.CloseMainWindow();
    EXPECT_FALSE(window.isVisible());
}

} // namespace

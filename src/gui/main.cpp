// The desktop program: loads the codec libraries, creates the main window with its components and the tag
// window, runs Qt's event loop, and releases everything in the reverse order.
#include "app/form1.h"
#include "app/form2.h"
#include "codecs/bindings/codec_libraries.h"
#include "gui/artwork.h"
#include "gui/binder.h"
#include "gui/event_pump.h"
#include "gui/file_list_widget.h"
#include "gui/main_window.h"
#include "gui/qt_platform_services.h"
#include "gui/tag_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <exception>
#include <memory>

namespace {

// Files given on the command line are taken as if they had been dropped on the window.
std::vector<std::string> CommandLineFiles() {
    std::vector<std::string> files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files.push_back(QFileInfo(arguments[i]).absoluteFilePath().toStdString());
    return files;
}

int RunWindows(TForm1& Form1, TQtPlatformServices& Services, TBinder& Binder) {
    TMainWindow window(Form1, Binder);
    Services.Attach(&window, window.FileList);
    Binder.Run([&] { Form1.FormCreate(); });
    TForm2 form2(Form1);
    TTagWindow tagWindow(form2, Binder, &window);
    window.ShowAsRemembered();
    if (const std::vector<std::string> files = CommandLineFiles(); !files.empty())
        Binder.Run([&] { Form1.WMDropFiles(files); });
    const int result = QApplication::exec();
    Services.Attach(nullptr, nullptr);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quillaphonetix");
    QApplication::setStyle("Fusion");
    QApplication::setWindowIcon(QIcon(AboutPicture(QSize(64, 64))));

    int result = 1;
    {
        TQtPlatformServices services;
        TBinder binder(services);
        InstallEventPump([&](const std::exception& E) { services.ShowMessage(E.what()); });
        std::unique_ptr<TForm1> form1;
        try {
            form1 = std::make_unique<TForm1>(services);
        } catch (const std::exception& E) {
            // A codec library that is missing: its message, and the program does not start.
            services.ShowMessage(E.what());
        }
        if (form1) {
            form1->ProgramFolder = QCoreApplication::applicationDirPath().toStdString();
            form1->RemembersFormatSettings = true;
            form1->ApplicationsFolder =
                QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
            result = RunWindows(*form1, services, binder);
            // Its components end their threads and wait for them, serving their last calls.
            form1.reset();
        }
        RemoveEventPump();
    }
    // No component is left that could call into the libraries.
    UnloadCodecLibraries();
    return result;
}

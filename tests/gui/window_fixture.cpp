/*
 * Builds the main window and the tag window over their form models, and turns a test's requests
 * into real Qt events. MakeWav writes a source into the scratch folder, Drop hands such paths to
 * the window as file URLs, and ColumnTexts reads back what the list shows. The scripted services
 * record what was asked of them and return the answer the test has set. Construction and teardown
 * keep a fixed order, because each window is built on a form and the second form on the first.
 */
#include "window_fixture.h"

#include "support/pcm_bytes.h"
#include "support/test_signals.h"
#include "support/wav_image.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <filesystem>

std::vector<std::string> TScriptedServices::OpenFileDialog(const std::string& Filter) {
    Filters.push_back(Filter);
    return FileAnswer;
}

bool TScriptedServices::OpenAddress(const std::string& Address) {
    Addresses.push_back(Address);
    return true;
}

TWindowTest::TWindowTest() {
    std::filesystem::create_directories(OutputFolder());
    Form1 = std::make_unique<TForm1>(Services);
    Form1->ProgramFolder = Scratch.Path("program");
    // One row at a time unless a test asks for more: the order of what happens is then the list's.
    Form1->FilesAtOnceBox.SetItemIndex(0);
    std::filesystem::create_directories(Form1->ProgramFolder);
    Window = std::make_unique<TMainWindow>(*Form1, Binder);
    OpeningSize = Window->size();
    // The layouts are checked at the classic size, the smallest the window can be made.
    Window->resize(TMainWindow::DefaultSize);
    Services.Attach(Window.get(), Window->FileList);
    Form1->FormCreate();
    Form2 = std::make_unique<TForm2>(*Form1);
    TagWindow = std::make_unique<TTagWindow>(*Form2, Binder, Window.get());
    Form1->OutputFolderEdit.SetText(OutputFolder());
    // Showing the window creates the native handle that PressKey sends to.
    Window->show();
    QApplication::processEvents();
}

TWindowTest::~TWindowTest() {
    // Teardown runs backwards: the tag window was built on Form2 and the main window, and Form2 on
    // Form1. The services outlive the window, so they are detached before it goes.
    TagWindow.reset();
    Form2.reset();
    Services.Attach(nullptr, nullptr);
    Window.reset();
    Form1.reset();
}

std::string TWindowTest::MakeWav(const std::string& Name, int32_t Channels, int32_t SampleRate,
                                 double Seconds) {
    // A part of a frame is cut off: 0.5 s at 11025 Hz gives 5512 frames.
    const auto frames = static_cast<int32_t>(Seconds * SampleRate);
    return Scratch.Write(
        Name, TWavImage()
                  .Format(PcmFormat(static_cast<uint16_t>(Channels), static_cast<uint32_t>(SampleRate), 16))
                  .Data(PcmBytes(SineFrames(frames, Channels, SampleRate, 440)))
                  .Bytes());
}

void TWindowTest::Drop(const std::vector<std::string>& Paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : Paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    const QPointF at = Window->FileList->mapTo(Window.get(), QPointF(20, 20));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &enter);
    // A refused drag ends Drop here, before a drop event is sent; the calling test itself goes on.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The window takes the files once the drop is over.
    QApplication::processEvents();
}

void TWindowTest::PressKey(Qt::Key Key) {
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    // Sent to the native window and not to the widget, so Qt itself passes the key on to the
    // widget with the focus.
    QApplication::sendEvent(Window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::sendEvent(Window->windowHandle(), &release);
}

QStringList TWindowTest::ColumnTexts(int Column) const {
    QStringList texts;
    for (int i = 0; i < Window->FileList->topLevelItemCount(); ++i)
        texts << Window->FileList->topLevelItem(i)->text(Column);
    return texts;
}

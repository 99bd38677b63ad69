// The window tests' fixture: both windows over their models, on Qt services whose dialogs and message boxes
// are scripted, converting into a scratch folder; WAV sources made there; drops, key presses and the list's
// columns as the user meets them.
#pragma once

#include "app/form1.h"
#include "app/form2.h"
#include "gui/binder.h"
#include "gui/file_list_widget.h"
#include "gui/main_window.h"
#include "gui/qt_platform_services.h"
#include "gui/tag_window.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Real Qt services, except that nothing waits for a person: dialogs give scripted answers, message boxes
// and opened addresses are recorded.
class TScriptedServices : public TQtPlatformServices {
public:
    std::vector<std::string> OpenFileDialog(const std::string& Filter) override;
    std::optional<std::string> BrowseForFolder(const std::string&) override { return FolderAnswer; }
    void ShowMessage(const std::string& Text) override { Messages.push_back(Text); }
    bool OpenAddress(const std::string& Address) override;
    std::string DesktopFolder() override { return Desktop; }

    std::vector<std::string> FileAnswer;
    std::optional<std::string> FolderAnswer;
    std::vector<std::string> Filters;
    std::vector<std::string> Messages;
    std::vector<std::string> Addresses;
    std::string Desktop;
};

class TWindowTest : public ::testing::Test {
protected:
    TWindowTest();
    ~TWindowTest() override;

    // The widget bound to Control; fails the test when there is none.
    template <typename W> W* Widget(const TControl& Control) {
        W* widget = Binder.WidgetOf<W>(Control);
        EXPECT_NE(widget, nullptr);
        return widget;
    }

    // A 440 Hz sine as a 16-bit PCM WAV file in the scratch folder.
    std::string MakeWav(const std::string& Name, int32_t Channels, int32_t SampleRate, double Seconds);
    // Local files dropped on the window at the file list, as the desktop delivers them; the drop is over
    // when this returns.
    void Drop(const std::vector<std::string>& Paths);
    // A key press delivered to the window as the platform delivers it.
    void PressKey(Qt::Key Key);
    QStringList ColumnTexts(int Column) const;
    std::string OutputFolder() const { return Scratch.Path("out"); }

    TScratchDir Scratch;
    TScriptedServices Services;
    TBinder Binder{Services};
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TMainWindow> Window;
    // The window's size when it was made, before the fixture set it to the classic size.
    QSize OpeningSize;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TTagWindow> TagWindow;
};

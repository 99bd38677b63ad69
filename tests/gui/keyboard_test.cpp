// The window at the keyboard and under the pointer's hints: the shortcuts of the main actions, Return on
// the focused item of the "Actions" bar, the spinners stepped by the arrow keys, Page Up and Down and the
// wheel exactly as by their buttons, the Ogg slider's shown value, and the tooltips.
#include "window_fixture.h"

#include "codecs/mp3_out.h"
#include "codecs/vorbis_out.h"
#include "gui/spin_widget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

namespace {

// Adds to the window fixture the means to press keys, turn the wheel and read what a control
// shows. Tests then compare the shown text with the value held by the codec object behind it, so
// that both sides of a binding are checked.
class TKeyboardTest : public TWindowTest {
protected:
    TKeyboardTest() {
        Window->activateWindow();
        // Focus and shortcuts need an active window, so the constructor waits for it. A fatal
        // ASSERT can't be used in a constructor, so a timeout is recorded and the test body still
        // runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    // Key presses as the platform delivers them to the focused widget, shortcuts first.
    void Press(QWidget* Target, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
               int Times = 1) {
        for (int i = 0; i < Times; ++i)
            QTest::keyClick(Target, Key, Modifiers);
    }

    // Reads the line edit that displays the label, which is the text the user sees, and not the
    // label object's own value.
    QString Shown(const TLabel& Label) { return Widget<QLineEdit>(Label)->text(); }

    // Brings up page 2 first, because a widget on a hidden page can't hold the focus. The cast is
    // unchecked, so pass only buttons that are shown as a TSpinWidget.
    TSpinWidget* Spin(const TSpinButton& Button) {
        Window->Pages->setCurrentIndex(2);
        auto* spin = static_cast<TSpinWidget*>(Widget<QWidget>(Button));
        spin->setFocus();
        return spin;
    }

    // Delta is in Qt's wheel units, where 120 is one notch and a positive value turns away from
    // the user. sendEvent() delivers at once, so the result can be checked on the next line.
    void Wheel(QWidget* Target, int Delta) {
        const QPointF at(Target->width() / 2.0, Target->height() / 2.0);
        QWheelEvent wheel(at, Target->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Target, &wheel);
    }
};

TEST_F(TKeyboardTest, ShortcutsAddFilesOpenHelpAndConvertAndEscapeStopsOnlyARunningJob) {
    Press(Window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Services.Filters.size(), 1u);
    // The string alternates a caption and its patterns, split by "|", with ";" between patterns.
    // Each extension stands twice, in the first group and in its own, so a new one has to be added
    // in both places.
    EXPECT_EQ(Services.Filters[0],
              "All suported "
              "formats|*.mp3;*.ogg;*.wav;*.flac;*.opus;*.m4a;*.mp4;*.aac;*.alac;*.aif;*.aiff;*.aifc;*.wv;"
              "*.ape;*.wma;*.mp2;*.mpc;*.tta;*.caf;*.w64;*.mka;*.webm;*.ac3;*.dts|Mp3|*.mp3|Ogg|*.ogg|"
              "Wav|*.wav|Flac|*.flac|Opus|*.opus|M4a|*.m4a;*.mp4;*.aac;*.alac|Aiff|*.aif;*.aiff;*.aifc|"
              "Other formats|*.wv;*.ape;*.wma;*.mp2;*.mpc;*.tta;*.caf;*.w64;*.mka;*.webm;*.ac3;*.dts");
    Press(Window.get(), Qt::Key_F1);
    EXPECT_EQ(Services.Addresses, std::vector<std::string>{Form1->SiteAddress + "/quillaphonetix_help.html"});

    PressKey(Qt::Key_Escape);
    EXPECT_FALSE(Form1->AbortRequested);

    Drop({MakeWav("long.wav", 2, 22050, 3.0), MakeWav("short.wav", 2, 22050, 1.0)});
    // Outside a job Escape stays the editor's: it cancels the edit.
    Window->FileList->topLevelItem(0)->setSelected(true);
    Form1->Editoutputname1.Click();
    auto* editor = Window->FileList->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "renamed");
    Press(editor, Qt::Key_Escape);
    // Lets the closing of the editor finish before the name and the abort flag are checked.
    QApplication::processEvents();
    EXPECT_EQ(Form1->ListView1.Row(0).Name, "long");
    EXPECT_FALSE(Form1->AbortRequested);
    Window->FileList->topLevelItem(0)->setSelected(false);

    bool pressed = false;
    // Runs on list changes during the conversion and presses Escape once, when the first row shows
    // a percentage, so the abort hits a job that is truly under way. The flag keeps later changes
    // from pressing it again.
    Form1->ListView1.Subscribe([&] {
        const std::string& status = Form1->ListView1.Count() > 0 ? Form1->ListView1.Row(0).Status : "";
        if (!pressed && Form1->JobRunning() && !status.empty() && status.back() == '%') {
            pressed = true;
            PressKey(Qt::Key_Escape);
        }
    });
    // The shortcut is pressed in an edit field to show that it works from there too. The job runs
    // inside this call, which is why its outcome can be checked right after it.
    Press(Widget<QWidget>(Form1->OutputFolderEdit), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(Form1->AbortRequested);
    EXPECT_EQ(ColumnTexts(1)[0], "Aborted");
    // An empty status shows that the second file was never begun after the abort.
    EXPECT_EQ(ColumnTexts(1)[1], "");

    pressed = true;
    // The keypad's Enter is a separate key in Qt and needs its own check. With the flag set the
    // subscriber stays quiet, so both rows finish, the aborted one included.
    Press(Window.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done"}));
}

TEST_F(TKeyboardTest, ReturnActivatesTheFocusedItemOfTheActionsBar) {
    Drop({MakeWav("a.wav", 1, 8000, 1), MakeWav("b.wav", 1, 8000, 1)});
    // This item empties the list, while the one used below asks for files, which the fake services
    // record as one more filter.
    auto* clear = Widget<QPushButton>(Form1->JvXPBar1Items3);
    clear->setFocus();
    Press(clear, Qt::Key_Return);
    EXPECT_EQ(Form1->ListView1.Count(), 0);
    auto* add = Widget<QPushButton>(Form1->JvXPBar1Items0);
    add->setFocus();
    Press(add, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Services.Filters.size(), 1u);
}

TEST_F(TKeyboardTest, QualitySpinnerStepsByKeysAndWheelWithinItsLimits) {
    TSpinWidget* spin = Spin(Form1->SpinButton1);
    // Focus given to the spinner has to end up on its Value field.
    ASSERT_TRUE(spin->Value->hasFocus());
    Press(spin, Qt::Key_Up);
    EXPECT_EQ(Shown(Form1->QualityLabel), "6");
    EXPECT_EQ(Form1->MP3Out1->Quality(), ql6);
    // The page keys take a larger step that stops at the limit: 6 goes to 9, and one more Up
    // leaves it there. Further down, two single steps give 7, and Page Down takes that to 1.
    Press(spin, Qt::Key_PageUp);
    EXPECT_EQ(Shown(Form1->QualityLabel), "9");
    Press(spin, Qt::Key_Up);
    EXPECT_EQ(Form1->MP3Out1->Quality(), ql9);
    Press(spin, Qt::Key_Down, Qt::NoModifier, 2);
    EXPECT_EQ(Shown(Form1->QualityLabel), "7");
    Press(spin, Qt::Key_PageDown);
    EXPECT_EQ(Shown(Form1->QualityLabel), "1");
    EXPECT_EQ(Form1->MP3Out1->Quality(), ql1);

    // Whole notches step once each; smaller turns add up to one.
    Wheel(spin, 240);
    // 240 is two notches of 120, so 1 becomes 3. The first 60 after that is half a notch and
    // changes nothing; the second completes it and gives 4.
    EXPECT_EQ(Shown(Form1->QualityLabel), "3");
    Wheel(spin, 60);
    EXPECT_EQ(Shown(Form1->QualityLabel), "3");
    Wheel(spin, 60);
    EXPECT_EQ(Shown(Form1->QualityLabel), "4");
    Wheel(spin, -120);
    EXPECT_EQ(Shown(Form1->QualityLabel), "3");
    EXPECT_EQ(Form1->MP3Out1->Quality(), ql3);

    // The other spinners keep their own values.
    EXPECT_EQ(Shown(Form1->VBRQualityLabel), "5");
    TSpinWidget* vbr = Spin(Form1->SpinButton2);
    Press(vbr, Qt::Key_Down);
    // One step down from 5 on the second spinner must leave the first one's quality at 3.
    EXPECT_EQ(Form1->MP3Out1->VBRQuality(), ql4);
    EXPECT_EQ(Form1->MP3Out1->Quality(), ql3);
}

TEST_F(TKeyboardTest, VbrRangeSpinnersByKeysKeepMinNotAboveMax) {
    TSpinWidget* min = Spin(Form1->SpinButton3);
    Press(min, Qt::Key_PageUp);
    EXPECT_EQ(Shown(Form1->VBRMinLabel), "192");
    EXPECT_EQ(Form1->MP3Out1->VBRMinBitrate(), 192);
    TSpinWidget* max = Spin(Form1->SpinButton4);
    Press(max, Qt::Key_Down);
    EXPECT_EQ(Shown(Form1->VBRMaxLabel), "192");
    Press(max, Qt::Key_PageUp);
    EXPECT_EQ(Shown(Form1->VBRMaxLabel), "320");
    EXPECT_EQ(Form1->MP3Out1->VBRMaxBitrate(), 320);
    // Fetching the spinner again moves the focus back from the Max spinner.
    min = Spin(Form1->SpinButton3);
    Press(min, Qt::Key_PageDown, Qt::NoModifier, 2);
    EXPECT_EQ(Shown(Form1->VBRMinLabel), "32");
    // Twenty notches are more than the steps from 32 up, so the value stops at 320, where Max
    // stands: Min may equal Max but not pass it.
    Wheel(min, 120 * 20);
    EXPECT_EQ(Shown(Form1->VBRMinLabel), "320");
    EXPECT_EQ(Form1->MP3Out1->VBRMinBitrate(), 320);
}

TEST_F(TKeyboardTest, TheOggSliderShowsItsValueAsItMoves) {
    Window->Pages->setCurrentIndex(3);
    auto* slider = Widget<QSlider>(Form1->JvTrackBar1);
    auto* value = Window->findChild<QLabel*>("CompressionValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), "20");
    slider->setFocus();
    Press(slider, Qt::Key_Right);
    EXPECT_EQ(value->text(), "21");
    // The slider counts in hundredths of the codec's value, so 21 becomes 0.21; the comparison
    // allows for float rounding.
    EXPECT_FLOAT_EQ(Form1->VorbisOut1->Compression(), 0.21f);
    Press(slider, Qt::Key_End);
    EXPECT_EQ(value->text(), "100");
    // Moves the model and not the widget, so the label must follow changes that come without a key
    // press.
    Form1->JvTrackBar1.SetPosition(45);
    EXPECT_EQ(value->text(), "45");
}

TEST_F(TKeyboardTest, MoveButtonsAndAbortExplainThemselvesAndCaptionsStay) {
    const std::pair<const TButton*, const char*> buttons[] = {
        {&Form1->JvXPButton5, "+"}, {&Form1->JvXPButton6, "-"}, {&Form1->JvXPButton1, "Abort"}};
    for (const auto& [button, caption] : buttons) {
        auto* widget = Widget<QPushButton>(*button);
        EXPECT_EQ(widget->text(), caption);
        EXPECT_FALSE(widget->toolTip().isEmpty()) << caption;
    }
    // Only key words are looked for, so a tooltip may be reworded as long as it keeps them. The
    // search is case-sensitive, and the two key names have to match the shortcuts tested above.
    EXPECT_TRUE(Widget<QPushButton>(Form1->JvXPButton5)->toolTip().contains("up"));
    EXPECT_TRUE(Widget<QPushButton>(Form1->JvXPButton6)->toolTip().contains("down"));
    EXPECT_TRUE(Widget<QPushButton>(Form1->JvXPButton4)->toolTip().contains("Ctrl+Return"));
    EXPECT_TRUE(Widget<QPushButton>(Form1->JvXPBar1Items0)->toolTip().contains("Ctrl+O"));
}

} // namespace

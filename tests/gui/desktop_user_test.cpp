// The window as a desktop user meets it: readable in a dark palette, lists sorted by number, values typed
// into the spinners, settings and the window's place kept between runs, failures listed and named, the
// job's progress, the output folder opened, closing during a job asked first, and what the desktop is told.
#include "window_fixture.h"

#include "codecs/m4a_out.h"
#include "codecs/mp3_out.h"
#include "codecs/vorbis_out.h"
#include "gui/desktop_feedback.h"
#include "gui/errors_window.h"
#include "gui/job_status_line.h"
#include "gui/spin_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVariantMap>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using TDesktopUserTest = TWindowTest;

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; alpha is ignored. The
// dark palette's text, 0xe8 in each channel, gives 232 / 255 = 0.910 and a luminance of about
// 0.807.
double Luminance(QRgb Colour) {
    const auto channel = [](int Value) {
        const double c = Value / 255.0;
        // Undoes the sRGB curve. Channel values up to 10 (10 / 255 = 0.0392) take the straight
        // part, 11 and above the power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(Colour)) + 0.7152 * channel(qGreen(Colour)) +
           0.0722 * channel(qBlue(Colour));
}

// The WCAG contrast ratio, the same in either order of its arguments: 1 for equal colours, 21 for
// black on white (1.05 / 0.05). The added 0.05 also keeps black from dividing by zero.
double Contrast(QRgb A, QRgb B) {
    const double a = Luminance(A);
    const double b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How well the text drawn in Area of Shot stands out: the background is the area's commonest colour, the
// text its pixel that differs most from it.
double TextContrast(const QImage& Shot, const QRect& Area) {
    QHash<QRgb, int> counts;
    // Clipped first, because QImage::pixel must not be asked for a point outside the image.
    const QRect area = Area.intersected(Shot.rect());
    // QRect's bottom and right are the last pixels inside, hence <=. Alpha is set to opaque when
    // counting, so that one colour makes one entry.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[Shot.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    // Below any count, so the first colour is taken; when two are equally common, the hash's order
    // decides.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // Equal colours give 1, so an area with nothing drawn in it, or an empty one, returns 1 and
    // fails the callers' limit of 3.
    double best = 1;
    // The strongest pixel counts and not an average, since the smoothed edges of letters lie
    // between text and background. A frame or a check mark inside the area would count as text as
    // well, which is why TextArea cuts those parts away.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Contrast(it.key(), background));
    return best;
}

// Where a widget draws its text, in its own coordinates; empty for widgets without text.
QRect TextArea(QWidget& Widget) {
    // Three pixels off each side leave out the frame that many widgets draw around themselves.
    const QRect inside = Widget.rect().adjusted(3, 3, -3, -3);
    // Just the title's strip along the top edge: the controls inside a box are widgets of their
    // own and are measured separately.
    if (auto* box = qobject_cast<QGroupBox*>(&Widget)) {
        if (box->title().isEmpty())
            return {};
        const QFontMetrics metrics(box->font());
        return QRect(10, 1, metrics.horizontalAdvance(box->title()) - 4, metrics.height() - 2);
    }
    // Check boxes and radio buttons must be tested before QAbstractButton, which is their base
    // class; the general case would include the indicator. The 22 pixels on the left leave it out.
    if (auto* check = qobject_cast<QCheckBox*>(&Widget))
        return check->text().isEmpty() ? QRect() : inside.adjusted(22, 0, 0, 0);
    if (auto* radio = qobject_cast<QRadioButton*>(&Widget))
        return radio->text().isEmpty() ? QRect() : inside.adjusted(22, 0, 0, 0);
    // A button that has only an icon is measured too: the icon has to stand out just as text does.
    if (auto* button = qobject_cast<QAbstractButton*>(&Widget))
        return button->text().isEmpty() && button->icon().isNull() ? QRect() : inside;
    // Labels that show a picture are left out. The others use their whole rectangle, not the
    // trimmed one.
    if (auto* label = qobject_cast<QLabel*>(&Widget))
        return label->text().isEmpty() || label->pixmap().isNull() == false ? QRect() : Widget.rect();
    if (auto* edit = qobject_cast<QLineEdit*>(&Widget))
        return edit->text().isEmpty() ? QRect() : inside;
    // The 20 pixels on the right leave out the arrow.
    if (auto* combo = qobject_cast<QComboBox*>(&Widget))
        return combo->currentText().isEmpty() ? QRect() : inside.adjusted(0, 0, -20, 0);
    return {};
}

// Light text on dark grounds: text on the window colour has a contrast of about 11.5, (0.807 +
// 0.05) / (0.024 + 0.05), so a low measurement points to a colour that does not come from the
// palette as intended.
QPalette DarkPalette() {
    QPalette dark;
    const QColor text(0xe8, 0xe8, 0xe8);
    // setColor without a group sets the active, inactive and disabled colours alike, so this
    // palette has no greyed text; the measuring loop skips disabled widgets anyway.
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(0x1d, 0x1d, 0x20));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x2a));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xa8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    dark.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3e));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x55));
    dark.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x48));
    dark.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x85));
    dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    dark.setColor(QPalette::Shadow, Qt::black);
    return dark;
}

TEST_F(TDesktopUserTest, EveryLabelAndBoxOfEveryPageIsReadableInADarkAndALightPalette) {
    Drop({MakeWav("listed.wav", 1, 8000, 1.0)});
    // The palette belongs to the whole application and would carry over into later tests, so it is
    // put back at the end. The checks in between are EXPECTs, which do not leave the test early.
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : {DarkPalette(), QApplication::style()->standardPalette()}) {
        QApplication::setPalette(palette);
        // Lets the widgets handle the palette change before anything is measured.
        QApplication::processEvents();
        for (int page = 0; page < Window->Pages->count(); ++page) {
            Window->Pages->setCurrentIndex(page);
            QApplication::processEvents();
            // One picture for each page, taken after its events have run; every area below is
            // looked up in it.
            const QImage shot = Window->grab().toImage();
            int checked = 0;
            for (QWidget* widget : Window->findChildren<QWidget*>()) {
                // Besides hidden and disabled widgets this leaves out those that live in other
                // windows, such as dialogs, since they are children of the window but not drawn in
                // its picture.
                if (!widget->isVisible() || !widget->isEnabled() || widget->window() != Window.get())
                    continue;
                // Only what shows whole: a part of a page scrolled away is not drawn.
                const QRect area = TextArea(*widget);
                const QRect shown = widget->visibleRegion().boundingRect();
                if (area.isEmpty() || !shown.contains(area))
                    continue;
                ++checked;
                // The area is in the widget's coordinates and has to be moved into the window's,
                // which are the picture's as long as one unit is one pixel.
                const QRect inWindow(widget->mapTo(Window.get(), area.topLeft()), area.size());
                EXPECT_GE(TextContrast(shot, inWindow), 3.0)
                    << widget->metaObject()->className() << " " << widget->objectName().toStdString()
                    << " on page " << page << " (" << (palette == original ? "light" : "dark") << ")";
            }
            // Guards against a loop that passes because its filters skipped everything.
            EXPECT_GT(checked, 10) << page;
            // The tabs' captions too.
            const QTabBar* bar = Window->Pages->findChild<QTabBar*>();
            for (int tab = 0; tab < bar->count(); ++tab) {
                // Tabs are painted by the bar and are not widgets, so the loop above cannot find
                // them; trimming keeps their borders out.
                const QRect where = bar->tabRect(tab).adjusted(6, 4, -6, -4);
                EXPECT_GE(TextContrast(shot, QRect(bar->mapTo(Window.get(), where.topLeft()), where.size())),
                          3.0)
                    << "tab " << tab;
            }
        }
    }
    QApplication::setPalette(original);
}

TEST_F(TDesktopUserTest, SizeAndLengthSortAsNumbersWithTheSortIndicator) {
    // 110 kb, 1378 kb and 165 kb sort as 110 < 165 < 1378, not as text; 9'59 before 10'00 likewise.
    Drop({MakeWav("a.wav", 1, 28160, 2.0), MakeWav("b.wav", 2, 44100, 8.0), MakeWav("c.wav", 1, 42240, 2.0)});
    // The sizes follow from 16-bit samples: 28160 Hz mono for 2 s is 28160 * 2 * 2 = 112640 bytes,
    // 110 kb. The rows are dropped in the order a text sort would give, so only a numeric sort
    // changes anything on the first click.
    ASSERT_EQ(ColumnTexts(TListView::colSize), (QStringList{"110 kb", "1378 kb", "165 kb"}));
    QHeaderView* header = Window->FileList->header();
    EXPECT_FALSE(header->isSortIndicatorShown());
    // The header's sections lie in its viewport, so the click goes there. Ten pixels in keeps it
    // off the section's edge, where a press would start resizing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(TListView::colSize) + 10, 5));
    EXPECT_EQ(ColumnTexts(TListView::colSize), (QStringList{"110 kb", "165 kb", "1378 kb"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), TListView::colSize);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same column turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(TListView::colSize) + 10, 5));
    EXPECT_EQ(ColumnTexts(TListView::colSize), (QStringList{"1378 kb", "165 kb", "110 kb"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    struct Case {
        const char* Length;
        int64_t Seconds;
    };
    // Each length is compared with 61'00, which is longer than all of them. As text, 9'59 would
    // come after it because 9 is greater than 6.
    for (const Case& c : {Case{"9'59", 599}, Case{"10'00", 600}, Case{"0'05", 5}, Case{"60'00", 3600}}) {
        FileRow row;
        row.LengthText = c.Length;
        FileRow longer;
        longer.LengthText = "61'00";
        // The comparison takes its column and direction from the form, so both are set before it
        // is called.
        Form1->SortColumn = TListView::colLength;
        Form1->SortAscending = true;
        // Both directions and equality are checked, because a sort needs a comparison that agrees
        // with itself when its arguments change places.
        EXPECT_EQ(Form1->ListView1Compare(row, longer), -1) << c.Length;
        EXPECT_EQ(Form1->ListView1Compare(longer, row), 1) << c.Length;
        EXPECT_EQ(Form1->ListView1Compare(row, row), 0) << c.Length;
    }
    // Rows added after a sort are not in its order: the indicator goes.
    Drop({MakeWav("d.wav", 1, 8000, 1.0)});
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(TDesktopUserTest, ATypedValueIsClampedToTheSpinnersRangeOnReturnAndWhenTheFocusLeaves) {
    Window->activateWindow();
    // Focus moves between widgets only in an active window; without this wait the focus-out that
    // commits a typed value might not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    // The spinners are on this page, and a widget on a page that is not in front cannot take the
    // focus.
    Window->Pages->setCurrentIndex(2);
    // Types Text over the spinner's value, commits it with Return or by moving the focus to the
    // folder edit, and returns what the spinner shows afterwards.
    const auto type = [&](const TSpinButton& Spin, const QString& Text, bool Return) {
        // The cast is unchecked: it holds only for models that are bound to a TSpinWidget.
        auto* spin = static_cast<TSpinWidget*>(Widget<QWidget>(Spin));
        spin->Value->setFocus();
        // With the old value selected, the first key replaces it; otherwise the digits would be
        // added to it.
        spin->Value->selectAll();
        QTest::keyClicks(spin->Value, Text);
        if (Return)
            QTest::keyClick(spin->Value, Qt::Key_Return);
        else
            Widget<QLineEdit>(Form1->OutputFolderEdit)->setFocus();
        QApplication::processEvents();
        return spin->Value->text();
    };
    struct Case {
        const TSpinButton* Spin;
        const char* Typed;
        bool Return;
        const char* Shown;
    };
    TForm1& f = *Form1;
    // The order matters, since each case starts from the values the earlier ones left. "abc" keeps
    // the 9 from before. 250 becomes the bitrate 256, and from then on SpinButton3 cannot go above
    // 256: 300 gives 256. With SpinButton3 at 256, SpinButton4 cannot go below it, so 100 gives
    // 256 too. The last case has more digits than a 64-bit integer can hold.
    const Case cases[] = {
        {&f.SpinButton1, "7", true, "7"},
        {&f.SpinButton1, "0", false, "1"},
        {&f.SpinButton1, "12", true, "9"},
        {&f.SpinButton1, "abc", true, "9"},
        {&f.SpinButton2, "-3", false, "1"},
        {&f.SpinButton4, "400", true, "320"},
        {&f.SpinButton4, "250", false, "256"},
        {&f.SpinButton3, "3", true, "32"},
        {&f.SpinButton3, "300", true, "256"},
        {&f.SpinButton4, "100", true, "256"},
        {&f.SpinButton3, "99999999999999999999", true, "256"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(type(*c.Spin, c.Typed, c.Return), c.Shown) << c.Typed;
    EXPECT_EQ(f.QualityLabel.Caption(), "9");
    // The encoder must have the committed values as well, not just the labels: the last results
    // above are 9, 1 and 256 for both ends of the range.
    EXPECT_EQ(f.MP3Out1->Quality(), ql9);
    EXPECT_EQ(f.MP3Out1->VBRQuality(), ql1);
    EXPECT_EQ(f.MP3Out1->VBRMinBitrate(), 256);
    EXPECT_EQ(f.MP3Out1->VBRMaxBitrate(), 256);
    // The arrows step on from a typed value.
    type(f.SpinButton1, "4", true);
    // A step up from the typed 4 must give 5. Had the typed value stayed in the edit alone, the
    // step would have started from the 9 committed before.
    QTest::keyClick(Widget<QWidget>(f.SpinButton1), Qt::Key_Up);
    EXPECT_EQ(f.QualityLabel.Caption(), "5");
}

TEST_F(TDesktopUserTest, FormatPagesTypedFolderUseTagsAndThePlaceAreRememberedAndAnOldFileStillReads) {
    TForm1& f = *Form1;
    f.RemembersFormatSettings = true;
    Widget<QRadioButton>(f.OggFormatRadio)->click();
    Widget<QRadioButton>(f.RadioButton7)->click();
    f.ComboBox1.Select(2);
    f.ComboBox2.Select(11);
    // Item 4 is read back below as 5 files at once: the index is one less than the number.
    f.FilesAtOnceBox.Select(4);
    f.NormalizeBox.Select(2);
    f.AlbumByBox.Select(1);
    Widget<QCheckBox>(f.CheckBox4)->click();
    Widget<QCheckBox>(f.CheckBox5)->click();
    Widget<QCheckBox>(f.CheckBox7)->click();
    f.SetQualityValue(3);
    f.SetVBRRange(160, 256);
    // Read back below both as the position 70 and as the encoder's compression 0.7, so the form
    // that loads it has to pass it on.
    f.JvTrackBar1.Move(70);
    f.ComboBox5.Select(8);
    f.ComboBox4.Select(11);
    f.ComboBox6.Select(4);
    Widget<QRadioButton>(f.OggMonoRadio)->click();
    Widget<QSlider>(f.M4aBitrateTrackBar)->setValue(256);
    Widget<QRadioButton>(f.M4aMonoRadio)->click();
    auto* folder = Widget<QLineEdit>(f.OutputFolderEdit);
    folder->selectAll();
    QTest::keyClicks(folder, "/typed/folder");
    auto* pattern = Widget<QLineEdit>(f.OutputNameEdit);
    pattern->selectAll();
    QTest::keyClicks(pattern, "{artist}/{title}");
    Widget<QCheckBox>(f.CoverFromFolderCheckBox)->click();
    f.Id3v2VersionBox.Select(1);
    // Not narrower than the minimum width, as Qt would widen the window and the width compared
    // below would differ.
    Window->setGeometry(QRect(40, 30, Window->minimumWidth() + 20, 600));
    // The last step before a second form reads the settings; everything set above must be in the
    // file by now.
    Window->close();

    // A form without a window, so what the checks see comes from the settings and not from widgets
    // that still hold the old values.
    TForm1 next(Services);
    // Set before FormCreate, so that the new form looks for its settings where the first one left
    // them.
    next.ProgramFolder = f.ProgramFolder;
    next.FormCreate();
    EXPECT_TRUE(next.OggFormatRadio.Checked());
    EXPECT_TRUE(next.RadioButton7.Checked());
    EXPECT_EQ(next.ComboBox1.ItemIndex(), 2);
    EXPECT_EQ(next.ComboBox2.ItemIndex(), 11);
    EXPECT_EQ(next.FilesAtOnce(), 5);
    EXPECT_EQ(next.NormalizeBox.ItemIndex(), 2);
    EXPECT_EQ(next.AlbumGrouping, TAlbumGrouping::ByTags);
    // Controls and encoders are both checked: a control could be restored while its encoder stays
    // at the default.
    EXPECT_EQ(next.MP3Out1->BitRate(), f.MP3Out1->BitRate());
    EXPECT_TRUE(next.CheckBox4.Checked());
    EXPECT_TRUE(next.MP3Out1->EnableVBR());
    EXPECT_FALSE(next.CheckBox5.Checked());
    EXPECT_TRUE(next.CheckBox7.Checked());
    EXPECT_EQ(next.QualityLabel.Caption(), "3");
    EXPECT_EQ(next.MP3Out1->Quality(), ql3);
    EXPECT_EQ(next.VBRMinLabel.Caption(), "160");
    EXPECT_EQ(next.VBRMaxLabel.Caption(), "256");
    EXPECT_EQ(next.MP3Out1->VBRMaxBitrate(), 256);
    EXPECT_EQ(next.JvTrackBar1.Position(), 70);
    EXPECT_FLOAT_EQ(next.VorbisOut1->Compression(), 0.7f);
    EXPECT_EQ(next.ComboBox5.ItemIndex(), 8);
    EXPECT_EQ(next.ComboBox4.ItemIndex(), 11);
    EXPECT_EQ(next.ComboBox6.ItemIndex(), 4);
    EXPECT_EQ(next.VorbisOut1->MinimumBitrate(), bbr64);
    EXPECT_TRUE(next.OggMonoRadio.Checked());
    EXPECT_EQ(next.M4aBitrateLabel.Caption(), "256 kbit/s");
    EXPECT_EQ(next.M4AOut1->Bitrate(), 256);
    EXPECT_TRUE(next.M4aMonoRadio.Checked());
    EXPECT_EQ(next.OutputFolderEdit.Text(), "/typed/folder");
    EXPECT_EQ(next.OutputNameEdit.Text(), "{artist}/{title}");
    EXPECT_TRUE(next.CoverFromFolderCheckBox.Checked());
    EXPECT_EQ(next.Id3v2VersionBox.ItemIndex(), 1);
    // An ASSERT, because the next lines read the optional's value.
    ASSERT_TRUE(next.RememberedWindowRect.has_value());
    EXPECT_EQ(next.RememberedWindowRect->Left, 40);
    EXPECT_EQ(next.RememberedWindowRect->Width, Window->minimumWidth() + 20);
    EXPECT_EQ(next.RememberedWindowRect->Height, 600);
    EXPECT_FALSE(next.RememberedMaximized);

    // A file of an older version: its folder, everything else at the defaults.
    const std::string settings = f.SettingsFileName();
    // Replaces the whole file. The x among the window's numbers makes that entry unreadable, so it
    // must leave no remembered place, and do so without a message to the user.
    std::ofstream(settings, std::ios::trunc) << "<inidir>/old/folder</inidir>\r\n<window>1,2,x,4</window>";
    TForm1 older(Services);
    older.ProgramFolder = f.ProgramFolder;
    older.FormCreate();
    EXPECT_EQ(older.OutputFolderEdit.Text(), "/old/folder");
    EXPECT_TRUE(older.WavFormatRadio.Checked());
    EXPECT_EQ(older.ComboBox2.ItemIndex(), 8);
    // Compared with the function and not with a number, so the test does not fix what the default
    // is.
    EXPECT_EQ(older.FilesAtOnce(), DefaultFilesAtOnce());
    EXPECT_EQ(older.NormalizeBox.ItemIndex(), 0);
    EXPECT_EQ(older.AlbumGrouping, TAlbumGrouping::ByFolder);
    EXPECT_EQ(older.QualityLabel.Caption(), "5");
    EXPECT_EQ(older.JvTrackBar1.Position(), 20);
    EXPECT_EQ(older.OutputNameEdit.Text(), "{name}");
    EXPECT_EQ(older.Id3v2VersionBox.ItemIndex(), 0);
    EXPECT_EQ(older.M4AOut1->Bitrate(), 192);
    EXPECT_TRUE(older.M4aKeepRadio.Checked());
    EXPECT_FALSE(older.RememberedWindowRect.has_value());
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(TDesktopUserTest, TheWindowOpensWhereItWasFittedIntoTheScreenAndMaximizedIfItWas) {
    const QRect room = Window->screen()->availableGeometry();
    const int least = Window->minimumWidth();
    Window->hide();
    // Off the screen's right and taller than it: moved and shrunk onto it, down to the least size.
    Form1->RememberedWindowRect = TRect{room.right() - 100, 50, least + 500, room.height() + 300};
    // The remembered left edge is 100 pixels short of the screen's right, so the window has to
    // move left as well as shrink.
    Window->ShowAsRemembered();
    QApplication::processEvents();
    // The minimum width wins over the screen: on a screen narrower than that the window keeps its
    // least width and starts at the top left corner.
    const int width = std::max(room.width(), least);
    EXPECT_EQ(Window->geometry(), QRect(room.topLeft(), QSize(width, room.height())));
    Window->hide();
    // This place fits the screen at the smallest size, so only the maximized flag decides the
    // outcome.
    Form1->RememberedWindowRect = TRect{30, 20, least, TMainWindow::LeastHeight};
    Form1->RememberedMaximized = true;
    Window->ShowAsRemembered();
    QApplication::processEvents();
    EXPECT_TRUE(Window->isMaximized());
}

// A job that converts, fails one file and is then cleared: the line names the first failure, "Show errors"
// lists each with its reason in copyable text, and any change of the list empties the line.
TEST_F(TDesktopUserTest, ShowErrorsListsEveryFailedRowAndTheLineNamesTheFirstUntilTheListChanges) {
    // This source already lies in the output folder, so its WAV output would be the source file
    // itself; that makes this row fail between two that convert.
    const std::string own = OutputFolder() + "/own.wav";
    std::filesystem::copy_file(MakeWav("a.wav", 1, 8000, 1.0), own);
    Drop({MakeWav("first.wav", 1, 8000, 1.0), own, MakeWav("last.wav", 1, 8000, 1.0)});
    auto* link = Window->findChild<QLabel*>("ShowErrorsLink");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isVisible());
    // The click returns only when the job has ended, because the handler runs Qt's events while it
    // waits. The results can be checked right after it.
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton4), Qt::LeftButton);
    EXPECT_EQ(Window->StatusLine->Text->text(), "1 of 3 files failed (first: own.wav)");
    EXPECT_TRUE(link->isVisible());
    EXPECT_FALSE(Window->ErrorsWindow->isVisible());
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPBar1Items6), Qt::LeftButton);
    EXPECT_TRUE(Window->ErrorsWindow->isVisible());
    const QString report = Window->ErrorsWindow->Report->toPlainText();
    // Each entry is the full path followed by an indented line with the state and the reason.
    EXPECT_TRUE(report.startsWith(QString::fromStdString(own) + "\n    Failed: ")) << report.toStdString();
    EXPECT_TRUE(report.contains("source file itself")) << report.toStdString();
    EXPECT_FALSE(report.contains("first.wav"));
    EXPECT_TRUE(Window->ErrorsWindow->Report->isReadOnly());
    EXPECT_TRUE(Window->ErrorsWindow->Report->textInteractionFlags() & Qt::TextSelectableByMouse);
    Window->ErrorsWindow->close();
    // Closing the window itself must reach the model as well, or the two would disagree about
    // whether it is open when the link is used next.
    EXPECT_FALSE(Form1->ErrorsWindow.Visible());

    // The line's link opens the same window.
    Form1->ShowErrorsLink.Click();
    EXPECT_TRUE(Window->ErrorsWindow->isVisible());
    // The way Escape closes a QDialog, here in place of close().
    Window->ErrorsWindow->reject();

    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPBar1Items3), Qt::LeftButton);
    EXPECT_EQ(Window->StatusLine->Text->text(), "");
    EXPECT_FALSE(link->isVisible());
    Form1->ShowErrorsClick();
    // With no failed row the report says so instead of staying blank.
    EXPECT_EQ(Window->ErrorsWindow->Report->toPlainText(), "No file failed.");
}

TEST_F(TDesktopUserTest, TheJobsBarFollowsTheRowsThenOpenOutputFolderAndTheDoneRowsFolderOpen) {
    Drop({MakeWav("long.wav", 2, 22050, 3.0), MakeWav("short.wav", 2, 22050, 1.0)});
    auto* open = Widget<QPushButton>(Form1->OpenOutputFolderButton);
    EXPECT_FALSE(open->isVisible());
    QProgressBar* bar = Window->StatusLine->Bar;
    EXPECT_FALSE(bar->isVisible());
    int reports = 0;
    int highest = 0;
    // Works out the expected value from the rows at every change, independently of the code that
    // sets the bar, and compares the two while the job runs.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int Value) {
        // Ended rows whole, the running one by its percentage, over the job's two rows.
        double done = 0;
        for (int i = 0; i < Form1->ListView1.Count(); ++i) {
            const FileRow& row = Form1->ListView1.Row(i);
            if (row.State == TRowState::Done)
                done += 1;
            else if (row.State == TRowState::Running) {
                // A running row that has no percentage yet counts as 0.
                done += TFileListWidget::RunningPercent(row).value_or(0) / 100.0;
                // The status cell must carry the same percentage as data, since its own bar is
                // drawn from that and not from the text.
                EXPECT_EQ(Window->FileList->topLevelItem(i)->data(TListView::colStatus,
                                                                  TFileListWidget::ProgressRole),
                          QVariant(TFileListWidget::RunningPercent(row).value_or(0)));
            }
        }
        // The bar runs from 0 to 1000 over the two rows: with one done and the other at 50% it is
        // 1.5 / 2 * 1000 = 750.
        EXPECT_EQ(Value, std::lround(done / 2 * 1000));
        EXPECT_TRUE(bar->isVisible());
        ++reports;
        highest = std::max(highest, Value);
    });
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton4), Qt::LeftButton);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done"}));
    // More than two reports mean that the bar moved during the rows and not just at their ends.
    EXPECT_GT(reports, 2);
    // One whole row is worth exactly 500, so a higher value needs a share of the second row.
    EXPECT_GT(highest, 500);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Window->StatusLine->Text->text(), "2 files converted");
    EXPECT_TRUE(open->isVisible());
    open->click();
    // The services record the address instead of opening it, so the test can compare it.
    EXPECT_EQ(Services.Addresses, (std::vector<std::string>{OutputFolder()}));

    // The pop-up item opens the folder of a done row's output.
    Form1->ListView1.SelectOnly(1);
    // The item's enabled state is worked out when the menu pops up, for the row selected then, so
    // this has to follow each selection.
    Form1->ListView1ContextPopup();
    EXPECT_TRUE(Form1->Opencontainingfolder1.Enabled());
    Form1->Opencontainingfolder1.Click();
    EXPECT_EQ(Services.Addresses.back(), OutputFolder());
    Drop({MakeWav("new.wav", 1, 8000, 1.0)});
    Form1->ListView1.SelectOnly(2);
    Form1->ListView1ContextPopup();
    // The row just added has not been converted, so there is no output whose folder could be
    // opened.
    EXPECT_FALSE(Form1->Opencontainingfolder1.Enabled());
}

TEST_F(TDesktopUserTest, TheListScrollsToEachRowTheJobTakes) {
    std::vector<std::string> files;
    for (int i = 0; i < 14; ++i)
        files.push_back(MakeWav("take" + std::to_string(i) + ".wav", 1, 8000, 0.6));
    Drop(files);
    std::set<int> seen;
    // The line is told after the list has shown the change.
    Form1->JobStatusText.Subscribe([&] {
        // Looks for rows that are running at this moment; their place is checked while the job is
        // on them and not afterwards.
        for (int i = 0; i < Form1->ListView1.Count(); ++i)
            if (Form1->ListView1.Row(i).State == TRowState::Running) {
                // The rectangle is in the viewport's coordinates: a row scrolled off the top has a
                // negative top.
                const QRect row = Window->FileList->visualItemRect(Window->FileList->topLevelItem(i));
                // Wholly within the list's height (its columns may be wider than the list).
                EXPECT_GE(row.top(), 0) << i;
                EXPECT_LE(row.bottom(), Window->FileList->viewport()->height() - 1) << i;
                seen.insert(i);
            }
    });
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton4), Qt::LeftButton);
    // Every row was caught while running. Without this the checks inside the subscription could
    // pass by never being reached.
    EXPECT_EQ(seen.size(), 14u);
}

TEST(TimeLeftTest, SaysLittleAtFirstThenMinutesAndHours) {
    struct Case {
        qint64 Elapsed;
        double Fraction;
        const char* Text;
    };
    // The time left is elapsed * (1 - fraction) / fraction: 60000 ms at a quarter leaves 180000
    // ms, 3 minutes, and 600000 ms at a tenth leaves 5400000 ms, an hour and a half. The text is
    // empty while too little time or too small a share has passed for an estimate, and again once
    // all is done.
    const Case cases[] = {
        {1000, 0.5, ""},
        {60000, 0.005, ""},
        {10000, 0.5, "less than a minute left"},
        {60000, 0.25, "about 3 min left"},
        {600000, 0.1, "about 1 h 30 min left"},
        {5000, 1.0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeLeftText(c.Elapsed, c.Fraction), c.Text) << c.Elapsed << " " << c.Fraction;
}

TEST_F(TDesktopUserTest, ClosingDuringAJobAsksFirstAndStopsItOnlyWhenTheUserAgrees) {
    Drop({MakeWav("long.wav", 2, 22050, 3.0), MakeWav("short.wav", 2, 22050, 1.0)});
    int asked = 0;
    bool agree = false;
    // Answers in place of the question to the user and counts how often it is asked; agree is
    // captured by reference, so the test can change the answer between the jobs.
    Window->ConfirmCloseDuringJob = [&] {
        ++asked;
        return agree;
    };
    // The list changes many times during a job; this lets only the first suitable change try to
    // close the window.
    bool tried = false;
    QAbstractItemModel* model = Window->FileList->model();
    const auto closeOnce = QObject::connect(model, &QAbstractItemModel::dataChanged, [&] {
        // A status ending in a percent sign means that the first row is being converted, so the
        // close comes in the middle of the job.
        if (!tried && Form1->ListView1.Row(0).Status.ends_with('%')) {
            tried = true;
            Window->close();
        }
    });
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton4), Qt::LeftButton);
    // The second job gets its own watcher; with this one left in place, two would act on the same
    // flag.
    QObject::disconnect(closeOnce);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Window->isVisible());
    // Refusing must leave the job untouched: both rows still finish.
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done"}));

    agree = true;
    tried = false;
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&] {
        if (!tried && Form1->ListView1.Row(0).Status.ends_with('%')) {
            tried = true;
            Window->close();
        }
    });
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton4), Qt::LeftButton);
    // Counted over both jobs, so once for each.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(Window->isVisible());
    // The job ends by aborting the running row, and the click above returns only after that.
    EXPECT_EQ(ColumnTexts(1)[0], "Aborted");
    // Closed when no job runs: no question.
    Window->show();
    Window->close();
    EXPECT_EQ(asked, 2);
}

TEST(DesktopFeedbackTest, TheLauncherAndTheNotificationServerGetTheirMessages) {
    const QDBusMessage running = TDesktopFeedback::LauncherUpdate(0.25);
    EXPECT_EQ(running.type(), QDBusMessage::SignalMessage);
    EXPECT_EQ(running.interface(), "com.canonical.Unity.LauncherEntry");
    EXPECT_EQ(running.member(), "Update");
    // An ASSERT, since the arguments are read by index below.
    ASSERT_EQ(running.arguments().size(), 2);
    EXPECT_EQ(running.arguments()[0].toString(), "application://quillaphonetix.desktop");
    const QVariantMap shown = running.arguments()[1].toMap();
    EXPECT_DOUBLE_EQ(shown.value("progress").toDouble(), 0.25);
    EXPECT_TRUE(shown.value("progress-visible").toBool());
    // Without a value there is no progress to show, and the launcher is told to hide its bar.
    EXPECT_FALSE(TDesktopFeedback::LauncherUpdate(std::nullopt)
                     .arguments()[1]
                     .toMap()
                     .value("progress-visible")
                     .toBool());

    const QDBusMessage note = TDesktopFeedback::Notification("Conversion finished", "2 files converted");
    EXPECT_EQ(note.service(), "org.freedesktop.Notifications");
    EXPECT_EQ(note.path(), "/org/freedesktop/Notifications");
    EXPECT_EQ(note.member(), "Notify");
    const QList<QVariant> arguments = note.arguments();
    // Notify takes eight arguments in a fixed order; the indices below rely on it.
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0].toString(), "Quillaphonetix");
    // 0 asks for a new notification instead of replacing an earlier one. D-Bus declares this
    // argument unsigned.
    EXPECT_EQ(arguments[1].toUInt(), 0u);
    EXPECT_EQ(arguments[3].toString(), "Conversion finished");
    EXPECT_EQ(arguments[4].toString(), "2 files converted");
    // -1 leaves it to the notification server how long the note stays.
    EXPECT_EQ(arguments[7].toInt(), -1);
}

TEST_F(TDesktopUserTest, InstallSoftwarePutsTheEntryOnTheDesktopAndWhereMenusFindIt) {
    // Both target folders are moved into the scratch folder, so the test does not write to the
    // real desktop or menus.
    Services.Desktop = Scratch.Path("Desktop");
    Form1->ApplicationsFolder = Scratch.Path("data/applications");
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPBar1Items4), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::is_regular_file(Scratch.Path("Desktop/Quillaphonetix.desktop")));
    EXPECT_TRUE(std::filesystem::is_regular_file(Scratch.Path("data/applications/Quillaphonetix.desktop")));
    // One message for the two files written; an ASSERT, as the next line reads it.
    ASSERT_EQ(Services.Messages.size(), 1u);
    // rfind with position 0 can only match at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(Services.Messages[0].rfind("A shortcut of the software has been added", 0), 0u);
}

} // namespace

// The main window and the tag window as the user meets them: every page and control with its caption and
// default, a screenshot of each page, dropped files, the Delete key, the pop-up menu, the window's own
// buttons and background, the links, the output folder, the advertisement page and the tag window.
#include "window_fixture.h"

#include "codecs/mp3_out.h"
#include "gui/spin_widget.h"
#include "gui/window_parts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <filesystem>
#include <fstream>

namespace {

using TMainWindowTest = TWindowTest;

// Each model control is looked up through the binder, so a control added to the form without a
// widget, or drawn on another page, fails here by its caption. The table follows the order of the
// tabs, because page i of the window is compared with entry i.
TEST_F(TMainWindowTest, BuildsEveryPageWithItsCaptionAndControls) {
    EXPECT_EQ(Window->windowTitle(), "Quillaphonetix converter for audio files version 1.01");
    EXPECT_EQ(Window->TitleBar->Caption, Window->windowTitle());
    EXPECT_TRUE(Window->windowFlags() & Qt::FramelessWindowHint);
    // The width is tied to the window's minimum width, 10 pixels less, while the height is a fixed
    // number. Changing the window's layout means changing both here.
    EXPECT_EQ(Window->ClientArea->size(), QSize(Window->minimumWidth() - 10, 519));

    TForm1& f = *Form1;
    // One row of the expected layout: the tab's caption, the model's sheet and the controls that
    // must lie on it. The pointers refer to members of the form, which outlives the table.
    struct TPage {
        const char* Caption;
        TTabSheet* Sheet;
        std::vector<const TControl*> Controls; // each drawn inside the page
    };
    const TPage pages[] = {
        {"General options",
         &f.TabSheet1,
         {&f.OutputFolderEdit, &f.Button1, &f.OutputFormatGroup, &f.WavFormatRadio, &f.Mp3FormatRadio,
          &f.OggFormatRadio, &f.FlacFormatRadio, &f.OpusFormatRadio, &f.RemoveConvertedCheckBox, &f.CheckBox8,
          &f.ExistingOutputsCaption, &f.ComboBox7}},
        {"Wav settings",
         &f.TabSheet2,
         {&f.BitsGroup,        &f.RadioButton6,  &f.RadioButton4,   &f.RadioButton5,   &f.Bits24Radio,
          &f.WavChannelsGroup, &f.RadioButton9,  &f.RadioButton7,   &f.RadioButton8,   &f.FrequencyGroup,
          &f.RadioButton14,    &f.RadioButton10, &f.RadioButton15,  &f.RadioButton11,  &f.RadioButton12,
          &f.RadioButton13,    &f.KeepRateRadio, &f.Rate48000Radio, &f.Rate96000Radio, &f.Rate192000Radio,
          &f.ComboBox1}},
        {"Mp3 settings",
         &f.TabSheet3,
         {&f.ComboBox2,       &f.CheckBox2,        &f.CheckBox3,     &f.CheckBox4,     &f.CheckBox5,
          &f.CheckBox6,       &f.Mp3ChannelsGroup, &f.RadioButton16, &f.RadioButton17, &f.RadioButton18,
          &f.ComboBox3,       &f.QualityCaption,   &f.QualityLabel,  &f.SpinButton1,   &f.VBRQualityCaption,
          &f.VBRQualityLabel, &f.SpinButton2,      &f.VBRMinCaption, &f.VBRMinLabel,   &f.SpinButton3,
          &f.VBRMaxCaption,   &f.VBRMaxLabel,      &f.SpinButton4,   &f.CheckBox7,     &f.Button2}},
        {"Ogg settings",
         &f.TabSheet4,
         {&f.JvTrackBar1, &f.SizeCaption, &f.QualityEndCaption, &f.ComboBox5, &f.ComboBox4, &f.ComboBox6,
          &f.OggChannelsGroup, &f.OggKeepRadio, &f.OggMonoRadio, &f.OggStereoRadio}},
        {"Flac settings", &f.TabSheet7, {&f.FlacLevelCaption, &f.FlacLevelBox, &f.FlacLevelFastCaption}},
        {"Opus settings",
         &f.TabSheet8,
         {&f.OpusBitrateTrackBar, &f.OpusBitrateLabel, &f.OpusModeGroup, &f.OpusVbrRadio, &f.OpusCvbrRadio,
          &f.OpusCbrRadio, &f.OpusChannelsGroup, &f.OpusKeepRadio, &f.OpusMonoRadio, &f.OpusStereoRadio}},
        {"M4a settings",
         &f.TabSheet9,
         {&f.M4aBitrateTrackBar, &f.M4aBitrateLabel, &f.M4aChannelsGroup, &f.M4aKeepRadio, &f.M4aMonoRadio,
          &f.M4aStereoRadio}},
        {"About", &f.TabSheet5, {&f.AboutText, &f.JvLinkLabel1}},
        {" Online  Advertissement ", &f.TabSheet6, {&f.AdvertisementText, &f.AdvertisementLink}},
    };
    // This has to stop the test on a mismatch: the loop below runs to the window's own page count
    // and would read past the end of the table if the window had more tabs.
    ASSERT_EQ(Window->Pages->count(), std::ssize(pages));
    for (int i = 0; i < Window->Pages->count(); ++i) {
        const TPage& page = pages[i];
        EXPECT_EQ(Window->Pages->tabText(i), page.Caption);
        auto* sheet = Widget<QWidget>(*page.Sheet);
        for (const TControl* control : page.Controls) {
            auto* widget = Binder.WidgetOf<QWidget>(*control);
            // Stops at the first control that has no widget and prints its caption, since there is
            // then nothing to look for inside the page.
            ASSERT_NE(widget, nullptr) << control->Caption();
            // An ancestor at any depth counts, so a radio button passes although its direct parent
            // is a group box and not the sheet.
            EXPECT_TRUE(sheet->isAncestorOf(widget)) << page.Caption << ": " << control->Caption();
        }
    }
    // Outside the pages: the actions bar, the buttons and the list's pop-up menu.
    const std::vector<const TControl*> others = {
        &f.JvXPButton4,    &f.JvXPButton1,    &f.JvXPButton2,    &f.JvXPButton3,    &f.Donate,
        &f.JvXPButton5,    &f.JvXPButton6,    &f.JvBitBtn2,      &f.JvBitBtn3,      &f.JvBitBtn4,
        &f.Image1,         &f.JvXPBar1Items0, &f.JvXPBar1Items1, &f.JvXPBar1Items2, &f.JvXPBar1Items3,
        &f.JvXPBar1Items4, &f.JvXPBar1Items5, &f.Addfile1,       &f.Addfolder1,     &f.Editoutputname1,
        &f.Remove1,        &f.Removeall1};
    // The lookup asks for QObject because the list mixes buttons with menu entries, and a QAction
    // is not a QWidget. Only the existence of a bound object is checked, not its place.
    for (const TControl* control : others)
        EXPECT_NE(Binder.WidgetOf<QObject>(*control), nullptr) << control->Caption();
}

// Expected values are grouped in tables by the kind of property, and the loops read them through
// the common base class of the widgets. What doesn't fit a table is checked singly below.
TEST_F(TMainWindowTest, ShowsEveryCaptionAndDefaultOfTheModel) {
    TForm1& f = *Form1;
    // Push buttons, radio buttons, check boxes and the entries of the actions bar share this table
    // because QAbstractButton gives the text of them all.
    const std::pair<const TControl*, const char*> captions[] = {{&f.JvXPBar1Items0, "Add files"},
                                                                {&f.JvXPBar1Items1, "Remove files"},
                                                                {&f.JvXPBar1Items2, "Convert"},
                                                                {&f.JvXPBar1Items3, "Clear all"},
                                                                {&f.JvXPBar1Items4, "Install software"},
                                                                {&f.JvXPBar1Items5, "Add folder"},
                                                                {&f.JvXPButton2, "Visit website"},
                                                                {&f.JvXPButton3, "Online Help"},
                                                                {&f.Donate, "Donate"},
                                                                {&f.JvXPButton4, "Convert"},
                                                                {&f.JvXPButton1, "Abort"},
                                                                {&f.JvXPButton5, "+"},
                                                                {&f.JvXPButton6, "-"},
                                                                {&f.OggFormatRadio, "Ogg vorbis"},
                                                                {&f.FlacFormatRadio, "Flac"},
                                                                {&f.OpusFormatRadio, "Opus"},
                                                                {&f.CheckBox8, "Keep folder structure"}};
    for (const auto& [control, caption] : captions)
        EXPECT_EQ(Widget<QAbstractButton>(*control)->text(), caption);
    // These three buttons are checked by size only, as they have no entry in the caption table.
    for (TButton* glyph : {&f.JvBitBtn2, &f.JvBitBtn3, &f.JvBitBtn4})
        EXPECT_EQ(Widget<QToolButton>(*glyph)->size(), QSize(35, 35));

    // Both states are listed on purpose: a box that wrongly starts checked is as much a failure as
    // a radio button that starts clear.
    const std::pair<const TControl*, bool> checked[] = {
        {&f.WavFormatRadio, true}, {&f.RadioButton10, true}, {&f.CheckBox5, true},    {&f.CheckBox4, false},
        {&f.CheckBox8, false},     {&f.OpusVbrRadio, true},  {&f.OpusKeepRadio, true}};
    for (const auto& [control, on] : checked)
        EXPECT_EQ(Widget<QAbstractButton>(*control)->isChecked(), on) << control->Caption();

    // The text of the chosen entry is compared, not its index, so putting new entries before it in
    // the list doesn't break this check.
    const std::pair<const TControl*, const char*> chosen[] = {
        {&f.ComboBox2, "128"},        {&f.ComboBox3, "Default"},    {&f.ComboBox5, "AutoSelect"},
        {&f.ComboBox4, "AutoSelect"}, {&f.ComboBox6, "AutoSelect"}, {&f.ComboBox7, "Replace"},
        {&f.FlacLevelBox, "5"}};
    for (const auto& [control, text] : chosen)
        EXPECT_EQ(Widget<QComboBox>(*control)->currentText(), text) << control->Caption();
    // Indexes start at 0, so this is the sixteenth entry. It is checked in all three boxes, which
    // must therefore keep the same value at that position.
    for (TComboBox* box : {&f.ComboBox5, &f.ComboBox4, &f.ComboBox6})
        EXPECT_EQ(Widget<QComboBox>(*box)->itemText(15), "499");
    // Qt shows the placeholder only while no entry is chosen, so this text is the box's prompt and
    // not one of its items.
    EXPECT_EQ(Widget<QComboBox>(f.ComboBox1)->placeholderText(), "Wav Type");
    EXPECT_EQ(Widget<QComboBox>(f.ComboBox2)->count(), 15);
    EXPECT_EQ(Widget<QComboBox>(f.ComboBox7)->count(), 3);
    // With three entries the last index is 2, so this also fixes "Keep both" as the final choice.
    EXPECT_EQ(Widget<QComboBox>(f.ComboBox7)->itemText(2), "Keep both");
    EXPECT_EQ(Widget<QLabel>(f.ExistingOutputsCaption)->text(), "If the output exists");
    // Despite the names, these two model labels are shown in line edits, so the lookup has to ask
    // for QLineEdit.
    EXPECT_EQ(Widget<QLineEdit>(f.VBRMinLabel)->text(), "128");
    EXPECT_EQ(Widget<QLineEdit>(f.VBRMaxLabel)->text(), "192");
    EXPECT_EQ(Widget<QSlider>(f.JvTrackBar1)->value(), 20);
    EXPECT_EQ(Widget<QSlider>(f.JvTrackBar1)->maximum(), 100);
    // findChildren searches at every depth, so the count covers the whole group. The 10 found here
    // are the same 10 radio buttons that the page table lists for this group, from RadioButton14
    // to Rate192000Radio.
    EXPECT_EQ(Widget<QGroupBox>(f.FrequencyGroup)->findChildren<QRadioButton*>().size(), 10);
    EXPECT_EQ(Widget<QGroupBox>(f.BitsGroup)->findChildren<QRadioButton*>().size(), 4);
    EXPECT_EQ(Widget<QGroupBox>(f.OutputFormatGroup)->findChildren<QRadioButton*>().size(), 6);
    EXPECT_EQ(Widget<QComboBox>(f.FlacLevelBox)->count(), 9);
    EXPECT_EQ(Widget<QSlider>(f.OpusBitrateTrackBar)->value(), 128);
    EXPECT_EQ(Widget<QSlider>(f.OpusBitrateTrackBar)->minimum(), 6);
    EXPECT_EQ(Widget<QSlider>(f.OpusBitrateTrackBar)->maximum(), 510);
    // The label repeats the slider's position with its unit: a start value of 128 must read "128
    // kbit/s" before anyone has moved the slider.
    EXPECT_EQ(Widget<QLabel>(f.OpusBitrateLabel)->text(), "128 kbit/s");
    EXPECT_EQ(Widget<QSlider>(f.M4aBitrateTrackBar)->value(), 192);
    EXPECT_EQ(Widget<QSlider>(f.M4aBitrateTrackBar)->minimum(), 32);
    EXPECT_EQ(Widget<QSlider>(f.M4aBitrateTrackBar)->maximum(), 320);
    EXPECT_EQ(Widget<QLabel>(f.M4aBitrateLabel)->text(), "192 kbit/s");
    EXPECT_EQ(Widget<QRadioButton>(f.M4aFormatRadio)->text(), "M4a");
    EXPECT_EQ(Widget<QGroupBox>(f.OutputFormatGroup)->findChildren<QRadioButton*>().size(), 6);
    EXPECT_EQ(Widget<QRadioButton>(f.FlacFormatRadio)->text(), "Flac");
    EXPECT_EQ(Widget<QRadioButton>(f.OpusFormatRadio)->text(), "Opus");
    EXPECT_EQ(Widget<QComboBox>(f.FlacLevelBox)->currentText(), "5");
    EXPECT_EQ(Widget<QComboBox>(f.FlacLevelBox)->count(), 9);
    EXPECT_EQ(Widget<QSlider>(f.OpusBitrateTrackBar)->value(), 128);
    EXPECT_EQ(Widget<QSlider>(f.OpusBitrateTrackBar)->minimum(), 6);
    EXPECT_EQ(Widget<QSlider>(f.OpusBitrateTrackBar)->maximum(), 510);
    EXPECT_EQ(Widget<QLabel>(f.OpusBitrateLabel)->text(), "128 kbit/s");
    EXPECT_TRUE(Widget<QRadioButton>(f.OpusVbrRadio)->isChecked());
    EXPECT_TRUE(Widget<QRadioButton>(f.OpusKeepRadio)->isChecked());
    // The expected folder comes from the fixture, not from a literal, because it differs from run
    // to run.
    EXPECT_EQ(Widget<QLineEdit>(f.OutputFolderEdit)->text(), QString::fromStdString(OutputFolder()));

    EXPECT_EQ(TagWindow->windowTitle(), "Mp3 tag settings");
    // The tag window exists from the start but stays hidden until it is asked for, so its controls
    // can be read here without showing it.
    EXPECT_FALSE(TagWindow->isVisible());
    EXPECT_EQ(Widget<QComboBox>(Form2->GenreComboBox)->count(), 127);
    // Index 41 is the forty-second genre. An entry inserted or dropped before it shifts the name
    // and fails here, even if the total were put right again.
    EXPECT_EQ(Widget<QComboBox>(Form2->GenreComboBox)->itemText(41), "AlternRock");
    EXPECT_TRUE(Widget<QComboBox>(Form2->GenreComboBox)->isEditable());
}

// The pictures go into the build folder for a person to look at; nothing compares them.
TEST_F(TMainWindowTest, SavesAScreenshotOfEveryPageAndOfTheTagWindow) {
    // A fixed answer replaces the real lookup, so the pictures don't depend on the network of the
    // machine that runs the test. Returning true reports that the lookup succeeded.
    Form1->LocalAddressLookup = [](std::string& Host, std::string& Address) {
        Host = "here";
        Address = "127.0.0.1";
        return true;
    };
    // The stream is a temporary, closed at the end of this statement, so the file is completely
    // written before any page is turned to.
    std::ofstream(Form1->ProgramFolder + "/b.htm")
        << "<h3>Quillaphonetix</h3><p>Converts WAV, MP3 and Ogg.</p>";
    // Two files that differ in channels, rate and length give the list visibly different rows in
    // the pictures.
    Drop({MakeWav("song one.wav", 2, 44100, 1.2), MakeWav("voice.wav", 1, 22050, 2.6)});
    for (int i = 0; i < Window->Pages->count(); ++i) {
        Window->Pages->setCurrentIndex(i);
        // Layout and painting requested by the page change wait in the event queue. Without this
        // turn of the loop the picture could show the page half arranged.
        QApplication::processEvents();
        // Page numbers in the names start at 1, so index 0 gives screenshot_page1.png. The name
        // has no folder, so the file lands in the working directory.
        const QString file = QString("screenshot_page%1.png").arg(i + 1);
        // Stops on a failed save, because file_size below throws when the file doesn't exist.
        ASSERT_TRUE(Window->grab().save(file));
        // A rough lower bound that catches an empty or nearly empty picture; it says nothing about
        // what the picture shows.
        EXPECT_GT(std::filesystem::file_size(file.toStdString()), 1000u);
    }
    Form2->Show();
    QApplication::processEvents();
    ASSERT_TRUE(TagWindow->grab().save("screenshot_tag_window.png"));
}

TEST_F(TMainWindowTest, DroppedLocalFilesAreAddedWithTheirColumnsAndOthersRefused) {
    const std::string wav = MakeWav("take.wav", 1, 22050, 2.4);
    const std::string text = Scratch.Write("notes.txt", {'h', 'i'});
    // Four paths go in and one row must come out: the folder and the text file are refused, and
    // the second copy of the same path adds nothing.
    Drop({wav, Scratch.Path(""), text, wav});
    // Must hold before row 0 is read, since topLevelItem returns null on an empty list.
    ASSERT_EQ(Window->FileList->topLevelItemCount(), 1);
    QTreeWidgetItem* row = Window->FileList->topLevelItem(0);
    EXPECT_EQ(row->text(0), "take");
    EXPECT_EQ(row->text(1), "");
    // A length of 2.4 seconds is shown as minutes and whole seconds, here 0 and 02.
    EXPECT_EQ(row->text(2), "0'02");
    // 22050 samples a second for 2.4 seconds are 52920 samples. At two bytes each that is 105840
    // bytes, and divided by 1024 this is a little over 103.
    EXPECT_EQ(row->text(3), "103 kb");
    EXPECT_EQ(row->text(4), "Wav Windows PCM 22050Hz Mono");
    EXPECT_EQ(row->text(5), QString::fromStdString(wav));
    EXPECT_FALSE(row->icon(0).isNull());
    // The needed width is measured in the list's own font, so the check holds for whatever font
    // the machine has. The column must leave at least 150 pixels beyond the path.
    EXPECT_GE(Window->FileList->columnWidth(TListView::colFullPath),
              Window->FileList->fontMetrics().horizontalAdvance(QString::fromStdString(wav)) + 150);

    // The event keeps only a pointer to the data, so the data has to be declared first and outlive
    // it.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/song.wav")});
    QDragEnterEvent enter(QPoint(300, 450), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and doesn't take the event over, which is why it may live on the
    // stack and be read on the next line.
    QApplication::sendEvent(Window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(TMainWindowTest, DeleteKeyRemovesTheSelectedRowsWhereverTheFocusIs) {
    Drop({MakeWav("a.wav", 1, 8000, 1), MakeWav("b.wav", 1, 8000, 1), MakeWav("c.wav", 1, 8000, 1)});
    ASSERT_EQ(Window->FileList->topLevelItemCount(), 3);
    Window->FileList->topLevelItem(1)->setSelected(true);
    // The focus goes to a text field on purpose. Delete would normally edit the text there, so the
    // test proves that the key reaches the list from another control.
    auto* folder = Widget<QLineEdit>(Form1->OutputFolderEdit);
    Window->activateWindow();
    folder->setFocus();

    // Any other key must leave the rows alone, even with a row selected.
    PressKey(Qt::Key_A);
    EXPECT_EQ(Window->FileList->topLevelItemCount(), 3);
    PressKey(Qt::Key_Delete);
    // Only the selected middle row goes, and the other two keep their order.
    EXPECT_EQ(ColumnTexts(0), (QStringList{"a", "c"}));
}

TEST_F(TMainWindowTest, PopupMenuIsPreparedByTheModelAndEditNameOpensTheEditor) {
    // The signal is emitted directly in place of a right click, so the handler runs without
    // depending on mouse events or the platform.
    emit Window->FileList->customContextMenuRequested(QPoint(5, 5));
    auto* menu = Window->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    // The order counts as well as the wording, since the two lists are compared entry by entry.
    EXPECT_EQ(captions, (QStringList{"Add file", "Add folder", "Edit name", "Remove", "Remove all",
                                     "Open containing folder"}));
    // With no files in the list there is nothing to remove, so the entry must be greyed out. The
    // same entry is read again below after files were added.
    EXPECT_FALSE(Widget<QAction>(Form1->Remove1)->isEnabled());
    // The menu is put away before the next request, so the second opening starts afresh.
    menu->hide();

    Drop({MakeWav("a.wav", 1, 8000, 1), MakeWav("b.wav", 1, 8000, 1)});
    // The entries' states are brought up to date when the menu is asked for, so the request is
    // repeated after the drop and before the entries are read.
    emit Window->FileList->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(Widget<QAction>(Form1->Remove1)->isEnabled());
    EXPECT_TRUE(Widget<QAction>(Form1->Removeall1)->isEnabled());
    menu->hide();

    // The name editor opens for the selected row, so the selection has to come before the trigger.
    Window->FileList->topLevelItem(1)->setSelected(true);
    Widget<QAction>(Form1->Editoutputname1)->trigger();
    // Qt places the editor of an item inside the list's viewport, not directly in the list, so it
    // is searched for there.
    auto* editor = Window->FileList->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // With the old name selected the typed text replaces it; otherwise it would be added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "second take");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt commits the edited text through a queued call after Return, so the events have to run
    // before the new name can be read.
    QApplication::processEvents();
    // The name is read from the model's row, which shows that the edit went past the widget and
    // into the form's data.
    EXPECT_EQ(Form1->ListView1.Row(1).Name, "second take");
}

TEST_F(TMainWindowTest, TheBackgroundBringsTheWindowBackAndCloseClosesIt) {
    // Puts part of the window beyond the left edge of the screen, the state that a click on the
    // background has to mend.
    Window->move(-200, 100);
    QTest::mouseClick(Widget<QAbstractButton>(Form1->Image1), Qt::LeftButton, Qt::NoModifier,
                      QPoint(400, 300));
    // Both coordinates go to 0, not only the one that was off the screen: the top moves from 100
    // to 0 as well.
    EXPECT_EQ(Window->frameGeometry().topLeft(), QPoint(0, 0));

    Widget<QToolButton>(Form1->JvBitBtn4)->click();
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(TMainWindowTest, PlusOnAnEmptyListMovesThePointerOverTheActionsBar) {
    auto* plus = Widget<QPushButton>(Form1->JvXPButton5);
    // QCursor works in screen coordinates, so the button's centre is translated before it is used.
    const QPoint over = plus->mapToGlobal(plus->rect().center());
    // click() presses the button without moving the pointer, so the pointer is placed there first,
    // as it would be for a real user.
    QCursor::setPos(over);
    plus->click();
    // The jump is 20 pixels to the right and 310 up from the button's centre.
    EXPECT_EQ(QCursor::pos(), over + QPoint(20, -310));
    const QWidget* bar = Window->findChild<TActionBar*>();
    ASSERT_NE(bar, nullptr);
    // This ties the fixed jump to the layout: if the bar or the button moves, the check above can
    // still pass while the pointer misses the bar.
    EXPECT_TRUE(bar->rect().contains(bar->mapFromGlobal(QCursor::pos())));
}

TEST_F(TMainWindowTest, LinksOutputFolderAndAdvertisementPageGoThroughTheirHandlers) {
    // The clicks are made in the order in which the recorded addresses are compared below.
    for (TButton* link : {&Form1->JvXPButton2, &Form1->JvXPButton3, &Form1->Donate})
        Widget<QPushButton>(*link)->click();
    // The signal stands in for a click on the link. Its argument doesn't appear in the expected
    // address, which is the site's own with a slash.
    emit Widget<QLabel>(Form1->JvLinkLabel1)->linkActivated("link");
    const std::string site = Form1->SiteAddress;
    EXPECT_EQ(Services.Addresses, (std::vector<std::string>{site, site + "/quillaphonetix_help.html",
                                                            site + "/donate.html", site + "/"}));

    // The answer has to be set before the click, because the handler asks for the folder while the
    // click is still running.
    Services.FolderAnswer = Scratch.Path("chosen");
    Widget<QPushButton>(Form1->Button1)->click();
    EXPECT_EQ(Widget<QLineEdit>(Form1->OutputFolderEdit)->text(),
              QString::fromStdString(Scratch.Path("chosen")));
    // The settings file must exist in the program folder by the time the choice has been handled.
    EXPECT_TRUE(std::filesystem::exists(Form1->ProgramFolder + "/para.ini"));

    // Set before the page is turned to, so the page finds a successful lookup: the link is then
    // shown and the plain text hidden.
    Form1->LocalAddressLookup = [](std::string& Host, std::string& Address) {
        Host = "box";
        Address = "192.168.1.20";
        return true;
    };
    Window->Pages->setCurrentIndex(Window->Pages->count() - 1);
    auto* link = Widget<QLabel>(Form1->AdvertisementLink);
    // isHidden tells whether the label itself was hidden, whatever the state of its page or
    // window, so it fits better here than isVisible.
    EXPECT_FALSE(link->isHidden());
    EXPECT_TRUE(Widget<QLabel>(Form1->AdvertisementText)->isHidden());
    emit link->linkActivated("link");
    // Only the latest address matters here; the four from the links above are still in front of
    // it.
    EXPECT_EQ(Services.Addresses.back(), site + "/pub3.php");
}

TEST_F(TMainWindowTest, TagWindowOpensFromEditTagsAndOnlyCloseHandsItsTagToTheEncoder) {
    // click() toggles the box and runs its handlers just as a user's click does, which setting the
    // state directly would not do in full.
    Widget<QCheckBox>(Form1->CheckBox7)->click();
    Widget<QPushButton>(Form1->Button2)->click();
    ASSERT_TRUE(TagWindow->isVisible());
    EXPECT_EQ(TagWindow->size(), QSize(427, 366));
    EXPECT_EQ(TagWindow->pos(), QPoint(195, 140));

    QTest::keyClicks(Widget<QLineEdit>(Form2->TitleEdit), "Night Song");
    // The typing goes to the combo box's inner line edit, so the genre is entered as free text and
    // not picked from the list.
    QTest::keyClicks(Widget<QComboBox>(Form2->GenreComboBox)->lineEdit(), "Chiptune");
    // Closing the window itself, without its button, must leave the encoder's title empty although
    // text was typed.
    TagWindow->close();
    EXPECT_FALSE(TagWindow->isVisible());
    EXPECT_EQ(Form1->MP3Out1->Id3TagTitle(), "");

    Widget<QPushButton>(Form1->Button2)->click();
    ASSERT_TRUE(TagWindow->isVisible());
    // The typed text survives the first closing, so the user can go on where he stopped. It just
    // hasn't reached the encoder yet.
    EXPECT_EQ(Widget<QLineEdit>(Form2->TitleEdit)->text(), "Night Song");
    // This button is the way out that counts: it hides the window and passes the title and genre
    // on to the encoder.
    Widget<QPushButton>(Form2->Button1)->click();
    EXPECT_FALSE(TagWindow->isVisible());
    EXPECT_EQ(Form1->MP3Out1->Id3TagTitle(), "Night Song");
    EXPECT_EQ(Form1->MP3Out1->Id3TagGenre(), "Chiptune");
}

} // namespace

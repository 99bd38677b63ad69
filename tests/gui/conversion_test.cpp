// Conversions driven through the window's widgets, as a user does them: files dropped on the window, a target
// chosen and "Convert" pressed; the Status column is watched while the job's wait runs Qt's events, and the
// outputs are dropped back into the list so that its columns show what was written. Abort stops a row.
#include "window_fixture.h"

#include "codecs/flac_out.h"
#include "codecs/opus_out.h"
#include "fileinfo/wav_file.h"
#include "gui/job_status_line.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>

namespace {

class TConversionTest : public TWindowTest {
protected:
    // Every Status text each row showed while the job ran, as the list widget showed them.
    using TStatusLog = std::map<int, QStringList>;

    // Presses "Convert" after choosing Target; OnStatus sees each new Status text while the job runs.
    TStatusLog Convert(TRadioButton& Target,
                       const std::function<void(int Row, const QString&)>& OnStatus = {}) {
        Widget<QRadioButton>(Target)->click();
        TStatusLog log;
        QAbstractItemModel* model = Window->FileList->model();
        const QMetaObject::Connection watch = QObject::connect(
            model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& From, const QModelIndex& To) {
                for (int row = From.row(); row <= To.row(); ++row) {
                    const QString status = model->index(row, TListView::colStatus).data().toString();
                    if (From.column() <= TListView::colStatus && To.column() >= TListView::colStatus &&
                        (log[row].isEmpty() || log[row].back() != status)) {
                        log[row] << status;
                        if (OnStatus)
                            OnStatus(row, status);
                    }
                }
            });
        QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton4), Qt::LeftButton);
        QObject::disconnect(watch);
        return log;
    }

    // What the user sees while a job runs: the option pages in view but locked, "Convert" disabled.
    bool OptionsLocked() {
        for (int page = 0; page < 6; ++page)
            if (Window->Pages->widget(page)->isEnabled() || !Window->Pages->isTabVisible(page))
                return false;
        return !Widget<QPushButton>(Form1->JvXPButton4)->isEnabled();
    }

    bool OptionsUnlocked() {
        for (int page = 0; page < 6; ++page)
            if (!Window->Pages->widget(page)->isEnabled() || !Window->Pages->isTabVisible(page))
                return false;
        return Widget<QPushButton>(Form1->JvXPButton4)->isEnabled();
    }

    QString StatusLine() const {
        const auto* line = Window->findChild<QLabel*>("JobStatus");
        return line == nullptr ? QString("(none)") : line->text();
    }

    void TypeOutputFolder(const std::string& Folder) {
        auto* edit = Widget<QLineEdit>(Form1->OutputFolderEdit);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(Folder));
    }
};

// A row's log: cleared when its route starts, percentages, then "Done" only at the end.
void ExpectPercentagesThenDone(const QStringList& Log) {
    const qsizetype first = !Log.isEmpty() && Log.front().isEmpty() ? 1 : 0;
    ASSERT_GE(Log.size() - first, 2) << Log.join(",").toStdString();
    EXPECT_EQ(Log.back(), "Done");
    for (qsizetype i = first; i + 1 < Log.size(); ++i)
        EXPECT_TRUE(Log[i].endsWith('%')) << Log.join(",").toStdString();
}

TEST_F(TConversionTest, WavSourcesConvertToEachTargetAndEachKindOfSourceBackToWav) {
    Drop({MakeWav("first.wav", 2, 22050, 1.0), MakeWav("second.wav", 1, 44100, 1.0)});
    ASSERT_EQ(ColumnTexts(0), (QStringList{"first", "second"}));

    bool lockedWhileRunning = true;
    const auto watchLock = [&](int, const QString&) {
        lockedWhileRunning = lockedWhileRunning && OptionsLocked();
    };
    for (TRadioButton* target : {&Form1->WavFormatRadio, &Form1->Mp3FormatRadio, &Form1->OggFormatRadio}) {
        SCOPED_TRACE(target->Caption());
        const TStatusLog log = Convert(*target, watchLock);
        ExpectPercentagesThenDone(log.at(0));
        ExpectPercentagesThenDone(log.at(1));
        EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done"}));
        EXPECT_TRUE(OptionsUnlocked());
    }
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_TRUE(Services.Messages.empty());

    // What was written, as the list describes it.
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPBar1Items3), Qt::LeftButton);
    ASSERT_EQ(Window->FileList->topLevelItemCount(), 0);
    const std::string out = OutputFolder() + "/";
    Drop({out + "first.wav", out + "second.mp3", out + "first.ogg"});
    ASSERT_EQ(Window->FileList->topLevelItemCount(), 3);
    const QStringList formats = ColumnTexts(4);
    EXPECT_EQ(formats[0], "Wav Windows PCM 44100Hz Stereo");
    EXPECT_EQ(formats[1], "Mp3 128kb 44100Hz Mono ");
    EXPECT_TRUE(formats[2].startsWith("Ogg ") && formats[2].endsWith("Hz  Stereo"))
        << formats[2].toStdString();
    for (const QString& length : ColumnTexts(2))
        EXPECT_EQ(length, "0'01");

    // Each kind of source back to WAV, in a second folder, the rows renamed so that no output replaces
    // another.
    const std::string back = Scratch.Path("back");
    std::filesystem::create_directories(back);
    TypeOutputFolder(back);
    Form1->ListView1.Row(1).Name = "from mp3";
    Form1->ListView1.Row(2).Name = "from ogg";
    Form1->ListView1.RowsChanged();
    const TStatusLog log = Convert(Form1->WavFormatRadio);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done", "Done"}))
        << ColumnTexts(1).join(",").toStdString();
    EXPECT_TRUE(Services.Messages.empty());
    for (const char* name : {"first", "from mp3", "from ogg"}) {
        TWAVfile info;
        ASSERT_TRUE(info.ReadFileInfo(back + "/" + name + ".wav")) << name;
        EXPECT_EQ(info.SampleRate(), 44100u) << name;
        EXPECT_NEAR(info.PlayTime(), 1.0, 0.1) << name;
    }
}

// The FLAC and Opus pages reach their encoders from the widgets, and both targets convert from the window;
// their files come back into the list with their own texts.
TEST_F(TConversionTest, FlacAndOpusPagesSetTheirEncodersAndBothTargetsConvert) {
    emit Widget<QComboBox>(Form1->FlacLevelBox)->activated(8);
    EXPECT_EQ(Form1->FLACOut1->CompressionLevel(), 8);
    Widget<QSlider>(Form1->OpusBitrateTrackBar)->setValue(64);
    EXPECT_EQ(Form1->OpusOut1->Bitrate(), 64);
    EXPECT_EQ(Widget<QLabel>(Form1->OpusBitrateLabel)->text(), "64 kbit/s");
    Widget<QRadioButton>(Form1->OpusCbrRadio)->click();
    EXPECT_EQ(Form1->OpusOut1->BitrateMode(), obmCBR);

    Drop({MakeWav("first.wav", 2, 22050, 1.0)});
    for (TRadioButton* target : {&Form1->FlacFormatRadio, &Form1->OpusFormatRadio}) {
        SCOPED_TRACE(target->Caption());
        const TStatusLog log = Convert(*target);
        ExpectPercentagesThenDone(log.at(0));
        EXPECT_TRUE(OptionsUnlocked());
        EXPECT_TRUE(Window->Pages->isTabVisible(4) && Window->Pages->isTabVisible(5));
    }
    EXPECT_TRUE(Services.Messages.empty());
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPBar1Items3), Qt::LeftButton);
    const std::string out = OutputFolder() + "/";
    Drop({out + "first.flac", out + "first.opus"});
    EXPECT_EQ(ColumnTexts(0), (QStringList{"first", "first"}));
    const QStringList formats = ColumnTexts(4);
    EXPECT_EQ(formats[0], "Flac 22050Hz Stereo 16bit");
    EXPECT_TRUE(formats[1].startsWith("Opus ") && formats[1].endsWith("kb 22050Hz Stereo"))
        << formats[1].toStdString();
}

TEST_F(TConversionTest, AbortStopsTheRunningRowSkipsTheRestAndUnlocksTheOptions) {
    Drop({MakeWav("long.wav", 2, 22050, 3.0), MakeWav("short.wav", 2, 22050, 1.0)});
    bool pressed = false;
    const TStatusLog log = Convert(Form1->WavFormatRadio, [&](int Row, const QString& Status) {
        // Pressed while the writer waits for its progress to be shown, so its run cannot end first.
        if (!pressed && Row == 0 && Status.endsWith('%')) {
            pressed = true;
            QTest::mouseClick(Widget<QPushButton>(Form1->JvXPButton1), Qt::LeftButton);
        }
    });
    ASSERT_TRUE(pressed);
    EXPECT_EQ(ColumnTexts(1)[0], "Aborted");
    EXPECT_EQ(ColumnTexts(1)[1], "");
    EXPECT_EQ(log.count(1), 0u);
    EXPECT_FALSE(std::filesystem::exists(OutputFolder() + "/short.wav"));
    EXPECT_TRUE(OptionsUnlocked());
    EXPECT_EQ(StatusLine(), "Aborted after 0 of 2 files");

    // The next job converts again.
    Convert(Form1->WavFormatRadio);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done"}));
    EXPECT_EQ(StatusLine(), "2 files converted");
}

// One count after the job, not a message per row; each failed row says why in its tooltip.
TEST_F(TConversionTest, TheStatusLineCountsTheJobsFailedRowsAndEachSaysWhy) {
    const std::string own = OutputFolder() + "/own.wav";
    std::filesystem::copy_file(MakeWav("a.wav", 1, 8000, 1.0), own);
    Drop({MakeWav("first.wav", 1, 8000, 1.0), own, MakeWav("last.wav", 1, 8000, 1.0)});
    QStringList seen;
    Convert(Form1->WavFormatRadio, [&](int, const QString&) { seen << StatusLine(); });
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Failed", "Done"}));
    EXPECT_TRUE(seen.contains("Converting file 3 of 3")) << seen.join(",").toStdString();
    EXPECT_EQ(StatusLine(), "1 of 3 files failed (first: own.wav)");
    EXPECT_TRUE(Services.Messages.empty());
    const QString why = Window->FileList->topLevelItem(1)->toolTip(1);
    EXPECT_TRUE(why.contains("source file itself")) << why.toStdString();
    EXPECT_TRUE(Window->FileList->topLevelItem(0)->toolTip(1).isEmpty());

    // Converted rows that leave the list still count as done.
    Form1->RemoveConvertedCheckBox.Click();
    Convert(Form1->WavFormatRadio);
    EXPECT_EQ(ColumnTexts(0), (QStringList{"own"}));
    EXPECT_EQ(StatusLine(), "1 of 3 files failed (first: own.wav)");
}

// Several rows at once: each shows its own percentages and outcome, and the line counts the row that met
// another's name.
TEST_F(TConversionTest, RowsConvertAtOnceAndTheLineCountsTheRowWrittenAsAnotherName) {
    Form1->FilesAtOnceBox.SetItemIndex(2);
    std::filesystem::create_directories(Scratch.Path("b"));
    Drop({MakeWav("same.wav", 1, 8000, 1.0), MakeWav("b/same.wav", 1, 8000, 1.0),
          MakeWav("c.wav", 1, 8000, 1.0)});
    const TStatusLog log = Convert(Form1->WavFormatRadio);
    for (int row = 0; row < 3; ++row)
        ExpectPercentagesThenDone(log.at(row));
    EXPECT_EQ(Window->FileList->topLevelItem(1)->toolTip(1), "written as same (2).wav");
    EXPECT_EQ(StatusLine(), "3 files converted; 1 written as another name");
}

// A music folder chosen with "Add folder" converts into the same tree; a second run with "Skip" converts
// nothing and says so in every row.
TEST_F(TConversionTest, AFolderConvertsIntoItsTreeAndASecondRunSkipsWhatIsThere) {
    std::filesystem::create_directories(Scratch.Path("music/Artist/Album"));
    MakeWav("music/Artist/Album/one.wav", 1, 22050, 0.6);
    MakeWav("music/two.wav", 1, 22050, 0.6);
    Services.FolderAnswer = Scratch.Path("music");
    QTest::mouseClick(Widget<QPushButton>(Form1->JvXPBar1Items5), Qt::LeftButton);
    ASSERT_EQ(Window->FileList->topLevelItemCount(), 2);
    Widget<QCheckBox>(Form1->CheckBox8)->click();
    auto* existing = Widget<QComboBox>(Form1->ComboBox7);
    existing->setCurrentIndex(1);
    emit existing->activated(1);
    EXPECT_EQ(Form1->ComboBox7.ItemIndex(), 1);
    EXPECT_TRUE(Form1->CheckBox8.Checked());

    Convert(Form1->WavFormatRadio);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Done", "Done"}));
    const std::string nested = OutputFolder() + "/Artist/Album/one.wav";
    ASSERT_TRUE(std::filesystem::exists(nested));
    ASSERT_TRUE(std::filesystem::exists(OutputFolder() + "/two.wav"));
    const auto written = std::filesystem::last_write_time(nested);

    Convert(Form1->WavFormatRadio);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"Skipped", "Skipped"}));
    EXPECT_EQ(Window->FileList->topLevelItem(0)->toolTip(1), "Exists");
    EXPECT_EQ(std::filesystem::last_write_time(nested), written);
}

TEST(JobSummaryTest, TellsFailuresSkipsRenamesAndAbortOfTheJobsFiles) {
    struct Case {
        int Files, Done, Failed, Skipped, WrittenAs;
        bool Aborted;
        const char* Text;
        int Warned = 0;
    };
    const Case cases[] = {
        {40, 37, 3, 0, 0, false, "3 of 40 files failed"},
        {40, 40, 0, 0, 0, false, "40 files converted"},
        {1, 1, 0, 0, 0, false, "1 file converted"},
        {1, 0, 1, 0, 0, false, "1 of 1 file failed"},
        {5, 3, 1, 1, 0, false, "1 of 5 files failed; 1 of 5 files skipped"},
        {40, 12, 0, 0, 0, true, "Aborted after 12 of 40 files"},
        {40, 12, 2, 0, 0, true, "2 of 40 files failed; aborted after 12 of 40 files"},
        {40, 40, 0, 0, 2, false, "40 files converted; 2 written as another name"},
        {5, 4, 1, 0, 1, false, "1 of 5 files failed; 1 written as another name"},
        // Done with damaged frames skipped.
        {40, 40, 0, 0, 0, false, "40 files converted; 2 with warnings", 2},
        {5, 4, 1, 0, 0, false, "1 of 5 files failed; 1 with a warning", 1},
        {40, 40, 0, 0, 2, false, "40 files converted; 2 written as another name; 1 with a warning", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobSummary(c.Files, c.Done, c.Failed, c.Skipped, c.WrittenAs, c.Aborted, c.Warned), c.Text);
}

TEST_F(TConversionTest, ARowWhoseRunFailedShowsItsErrorAsTooltip) {
    Drop({MakeWav("blocked.wav", 1, 44100, 1.0)});
    // The output folder is a file: the writer cannot create its output.
    TypeOutputFolder(Scratch.Write("not a folder", {0}));
    Convert(Form1->WavFormatRadio);
    QTreeWidgetItem* row = Window->FileList->topLevelItem(0);
    EXPECT_NE(row->text(1), "Done");
    EXPECT_FALSE(row->toolTip(0).isEmpty());
    EXPECT_EQ(row->toolTip(1), QString::fromStdString(Form1->ListView1.Row(0).ErrorText));
}

} // namespace

/*
 * Follows a conversion job through the model's notifications and turns the rows' states into a
 * line of text, a bar and a closing summary. Follow drives it: the first call that finds the job
 * running records the rows as they are, later calls report progress, and the first call after the
 * end sums up. A row counts once its full path is in FTaken, so a row that moves or leaves the
 * list is still known. Fraction and Summarize build on that set, which NoteTakenRows has to bring
 * up to date first.
 */
#include "gui/job_status_line.h"

#include "app/row_outcomes.h"
#include "gui/binder.h"
#include "gui/file_list_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

#include <cmath>
#include <filesystem>

namespace {

QString FilesNoun(int Count) {
    return Count == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

// Defined by exclusion, so failed, skipped and aborted rows count as ended just as done ones do.
bool Ended(TRowState State) {
    return State != TRowState::Waiting && State != TRowState::Running;
}

} // namespace

// With 40 files, 3 failed and 2 skipped, the text is "3 of 40 files failed; 2 of 40 files
// skipped". The number converted is given when nothing failed, was skipped or was aborted.
QString JobSummary(int Files, int Done, int Failed, int Skipped, int WrittenAs, bool Aborted, int Warned) {
    const QString of = QString(" of %1 %2 ").arg(Files).arg(FilesNoun(Files));
    QStringList parts;
    if (Failed > 0)
        parts << QString::number(Failed) + of + "failed";
    if (Skipped > 0)
        parts << QString::number(Skipped) + of + "skipped";
    if (Aborted)
        parts << "aborted after " + QString::number(Done) + of.chopped(1);
    if (parts.isEmpty())
        parts << QString("%1 %2 converted").arg(Done).arg(FilesNoun(Done));
    // Rows that met another row's name were written under a numbered one.
    if (WrittenAs > 0)
        parts << QString::number(WrittenAs) + " written as another name";
    QString text = parts.join("; ");
    // There is at least one part by now, so the first character exists. A digit stays as it is;
    // "aborted after" becomes "Aborted after".
    text[0] = text[0].toUpper();
    if (Warned > 0)
        text += "; " + QString::number(Warned) + (Warned == 1 ? " with a warning" : " with warnings");
    return text;
}

QString TimeLeftText(qint64 ElapsedMs, double Fraction) {
    // The first seconds and percent say little about the rest.
    if (ElapsedMs < 2000 || Fraction < 0.01 || Fraction >= 1)
        return {};
    // Assumes the rest goes at the pace so far: 60 seconds for a quarter of the job gives 60 *
    // 0.75 / 0.25 = 180, "about 3 min left". The test above also keeps a zero Fraction out of the
    // division.
    const double seconds = ElapsedMs / 1000.0 * (1 - Fraction) / Fraction;
    if (seconds < 60)
        return "less than a minute left";
    // Rounded before the hour is tested, so 59.6 minutes become "about 1 h 00 min left" and not
    // "about 60 min left".
    const auto minutes = static_cast<qint64>(std::lround(seconds / 60));
    if (minutes < 60)
        return QString("about %1 min left").arg(minutes);
    return QString("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar('0'));
}

TJobStatusLine::TJobStatusLine(TForm1& AForm, TBinder& Binder, QWidget* Parent)
    : QWidget(Parent), Text(new QLabel(this)), Bar(new QProgressBar(this)), Form(AForm) {
    setObjectName("JobStatusLine");
    Text->setObjectName("JobStatus");
    Binder.Bind(Text, Form.JobStatusText);
    Bar->setObjectName("JobProgress");
    // A thousand steps let the bar move by a tenth of a percent, which long jobs need to show any
    // movement.
    Bar->setRange(0, 1000);
    Bar->setTextVisible(false);
    Bar->setFixedWidth(130);
    Bar->hide();
    auto* errors = new QLabel(this);
    errors->setObjectName("ShowErrorsLink");
    Binder.Bind(errors, Form.ShowErrorsLink);
    auto* open = new QPushButton(this);
    Binder.Bind(open, Form.OpenOutputFolderButton);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(Text, 1);
    row->addWidget(Bar);
    row->addWidget(errors);
    row->addWidget(open);

    // Both subscriptions may call after this widget is gone; the guarded pointer is empty then.
    const auto follow = [self = QPointer<TJobStatusLine>(this)] {
        if (self)
            self->Follow();
    };
    // The job locks "Convert" at its start and unlocks it at its end; the rows tell each outcome.
    Form.JvXPButton4.Subscribe(follow);
    Form.ListView1.Subscribe(follow);
}

void TJobStatusLine::Follow() {
    if (Form.JobRunning() && !FJobSeen) {
        FJobSeen = true;
        // Fixed at the start, so rows added or removed during the job do not change the total.
        FJobFiles = Form.ListView1.Count();
        FTaken.clear();
        FAtStart.clear();
        // Rows may still carry an outcome from an earlier job; this record is what tells such a
        // row from one the present job has finished.
        for (const FileRow& row : Form.ListView1.Rows())
            FAtStart.insert(QString::fromStdString(row.FullPath), {row.State, row.Status});
        FClock.start();
        Bar->show();
        Bar->setValue(0);
    }
    if (!FJobSeen)
        return;
    if (!Form.JobRunning()) {
        // Cleared before Summarize, whose captions and callbacks may lead back here: such a call
        // finds no job and does not sum up twice.
        FJobSeen = false;
        Bar->hide();
        Summarize();
        return;
    }
    // Has to come before Fraction, which passes over rows that are not in FTaken.
    NoteTakenRows();
    const double fraction = Fraction();
    Bar->setValue(static_cast<int>(std::lround(fraction * Bar->maximum())));
    if (OnProgress)
        OnProgress(fraction);
    // Until the job has taken its first row, the caption stays as it was.
    if (FTaken.isEmpty())
        return;
    QString text = QString("Converting file %1 of %2").arg(FTaken.size()).arg(FJobFiles);
    if (const QString left = TimeLeftText(FClock.elapsed(), fraction); !left.isEmpty())
        text += ", " + left;
    Bar->setToolTip(QString("%1% done").arg(std::lround(fraction * 100)));
    Form.JobStatusText.SetCaption(text.toStdString());
}

void TJobStatusLine::NoteTakenRows() {
    for (const FileRow& row : Form.ListView1.Rows()) {
        const QString path = QString::fromStdString(row.FullPath);
        if (FTaken.contains(path))
            continue;
        const auto start = FAtStart.constFind(path);
        // Rows added while the job runs are not part of it.
        if (start == FAtStart.constEnd())
            continue;
        // A short file may start and end between two notifications and never be seen running; its
        // change from the recorded state or Status gives it away.
        if (row.State == TRowState::Running || start->first != row.State || start->second != row.Status)
            FTaken.insert(path);
    }
}

// Ended rows count whole, running ones by their percentage.
double TJobStatusLine::Fraction() const {
    if (FJobFiles <= 0)
        return 0;
    double done = 0;
    for (const FileRow& row : Form.ListView1.Rows()) {
        if (!FTaken.contains(QString::fromStdString(row.FullPath)))
            continue;
        if (Ended(row.State))
            done += 1;
        else if (const std::optional<int> percent = TFileListWidget::RunningPercent(row))
            done += *percent / 100.0;
    }
    // With 4 files, one ended and one at 50%, this is 1.5 / 4 = 0.375.
    return std::min(1.0, done / FJobFiles);
}

void TJobStatusLine::Summarize() {
    // Catches rows that ended since Follow last looked.
    NoteTakenRows();
    int listed = 0;
    int done = 0;
    int failed = 0;
    int skipped = 0;
    int writtenAs = 0;
    bool warned = false;
    int doneWithWarning = 0;
    bool aborted = Form.AbortRequested;
    const FileRow* firstFailed = nullptr;
    for (const FileRow& row : Form.ListView1.Rows()) {
        if (!FTaken.contains(QString::fromStdString(row.FullPath)))
            continue;
        // Compared with FTaken below to find the rows that were removed: 40 taken and 3 still
        // listed, all failed, makes 37 done.
        ++listed;
        done += row.State == TRowState::Done;
        failed += row.State == TRowState::Failed;
        skipped += row.State == TRowState::Skipped;
        writtenAs += row.State == TRowState::Done && row.Reason == TRowReason::WrittenAs;
        aborted = aborted || row.State == TRowState::Aborted;
        warned = warned || RowWarned(row);
        doneWithWarning += row.State == TRowState::Done && !row.Warning.empty();
        // The first in the list's order. The pointer is used up before the captions below are set,
        // so no notification can change the rows while it is needed.
        if (firstFailed == nullptr && row.State == TRowState::Failed)
            firstFailed = &row;
    }
    // Rows taken by the job and gone at its end were done ("Remove converted files from list").
    done += static_cast<int>(FTaken.size()) - listed;
    QString text = JobSummary(FJobFiles, done, failed, skipped, writtenAs, aborted, doneWithWarning);
    if (firstFailed != nullptr)
        text += QString(" (first: %1)")
                    .arg(QString::fromStdString(
                        std::filesystem::path(firstFailed->FullPath).filename().string()));
    Form.JobStatusText.SetCaption(text.toStdString());
    // A warning alone is enough for the link, also when no row failed.
    Form.ShowErrorsLink.SetVisible(failed > 0 || warned);
    Form.OpenOutputFolderButton.SetVisible(done > 0);
    if (OnProgress)
        OnProgress(std::nullopt);
    if (OnJobEnded)
        OnJobEnded(text);
}

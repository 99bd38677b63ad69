#include "gui/job_status_line.h"

#include <QPointer>
#include <QStringList>

namespace {

QString FilesNoun(int Count) {
    return Count == 1 ? QStringLiteral("file") : QStringLiteral("files");
}

} // namespace

QString JobSummary(int Files, int Done, int Failed, int Skipped, bool Aborted) {
    const QString of = QString(" of %1 %2 ").arg(Files).arg(FilesNoun(Files));
    QStringList parts;
    if (Failed > 0)
        parts << QString::number(Failed) + of + "failed";
    if (Skipped > 0)
        parts << QString::number(Skipped) + of + "skipped";
    if (Aborted)
        parts << "aborted after " + QString::number(Done) + of.chopped(1);
    if (parts.isEmpty())
        return QString("%1 %2 converted").arg(Done).arg(FilesNoun(Done));
    QString text = parts.join("; ");
    text[0] = text[0].toUpper();
    return text;
}

TJobStatusLine::TJobStatusLine(TForm1& AForm, QWidget* Parent) : QLabel(Parent), Form(AForm) {
    setObjectName("JobStatus");
    setTextFormat(Qt::PlainText);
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
        FJobFiles = Form.ListView1.Count();
        FTaken.clear();
    }
    if (!FJobSeen)
        return;
    if (!Form.JobRunning()) {
        FJobSeen = false;
        Summarize();
        return;
    }
    const int row = Form.CurrentRow;
    if (row >= 0 && row < Form.ListView1.Count() && Form.ListView1.Row(row).State == TRowState::Running) {
        FTaken.insert(QString::fromStdString(Form.ListView1.Row(row).FullPath));
        setText(QString("Converting file %1 of %2").arg(FTaken.size()).arg(FJobFiles));
    }
}

void TJobStatusLine::Summarize() {
    int listed = 0;
    int done = 0;
    int failed = 0;
    int skipped = 0;
    bool aborted = Form.AbortRequested;
    for (const FileRow& row : Form.ListView1.Rows()) {
        if (!FTaken.contains(QString::fromStdString(row.FullPath)))
            continue;
        ++listed;
        done += row.State == TRowState::Done;
        failed += row.State == TRowState::Failed;
        skipped += row.State == TRowState::Skipped;
        aborted = aborted || row.State == TRowState::Aborted;
    }
    // Rows taken by the job and gone at its end were done ("Remove converted files from list").
    done += static_cast<int>(FTaken.size()) - listed;
    setText(JobSummary(FJobFiles, done, failed, skipped, aborted));
}

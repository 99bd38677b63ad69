// TJobStatusLine: the row under the file list. While a job runs: which file it converts, a bar for the whole
// job with the time left; when it ends: how it went ("3 of 40 files failed (first: a.wav)"), "Show errors"
// when a row failed or warned, and "Open output folder". It reads the rows' outcomes and percentages from the
// model, so it follows any number of rows running at once.
#pragma once

#include "app/form1.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QProgressBar;
class TBinder;

// The line's text for a job of Files rows of which Done, Failed and Skipped ended so, WrittenAs were done
// under another name than their own and Warned of the done ones with a warning; Aborted when the job was
// stopped.
QString JobSummary(int Files, int Done, int Failed, int Skipped, int WrittenAs, bool Aborted, int Warned = 0);
// "about 3 min left" for a job Fraction (0 to 1) done after ElapsedMs; empty while too little is known.
QString TimeLeftText(qint64 ElapsedMs, double Fraction);

class TJobStatusLine : public QWidget {
public:
    TJobStatusLine(TForm1& AForm, TBinder& Binder, QWidget* Parent);

    // The job's progress (0 to 1) while it runs and nothing once it has ended; and the summary at its end.
    std::function<void(std::optional<double> Fraction)> OnProgress;
    std::function<void(const QString& Summary)> OnJobEnded;

    QLabel* Text;
    QProgressBar* Bar;

private:
    void Follow();
    // The rows the running job has taken: running now, or changed since it started.
    void NoteTakenRows();
    double Fraction() const;
    void Summarize();

    TForm1& Form;
    bool FJobSeen = false;
    int FJobFiles = 0;
    QElapsedTimer FClock;
    // Each row's outcome and Status when the job started.
    QHash<QString, std::pair<TRowState, std::string>> FAtStart;
    QSet<QString> FTaken;
};

// TJobStatusLine: the line under the file list that tells how the last conversion job went ("3 of 40 files
// failed"), from the rows' outcomes, so that a long job's failures need no message per row.
#pragma once

#include "app/form1.h"

#include <QLabel>
#include <QSet>
#include <QString>

// The line's text for a job of Files rows of which Done, Failed and Skipped ended so; Aborted when the job
// was stopped.
QString JobSummary(int Files, int Done, int Failed, int Skipped, bool Aborted);

class TJobStatusLine : public QLabel {
public:
    TJobStatusLine(TForm1& AForm, QWidget* Parent);

private:
    void Follow();
    void Summarize();

    TForm1& Form;
    bool FJobSeen = false;
    int FJobFiles = 0;
    // The sources of the rows the running job has taken.
    QSet<QString> FTaken;
};

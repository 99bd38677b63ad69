// TErrorsWindow: the window "Show errors" opens: every failed or warned row with its reason, as text that
// can be selected and copied (also all at once with "Copy all"); shown and hidden as the model says.
#pragma once

#include "app/form1.h"

#include <QDialog>

class QPlainTextEdit;
class TBinder;

class TErrorsWindow : public QDialog {
public:
    TErrorsWindow(TForm1& AForm, TBinder& Binder, QWidget* Parent);

    QPlainTextEdit* Report;

protected:
    // Closing, by its button or the title bar, goes through the model.
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;

private:
    TForm1& Form;
};

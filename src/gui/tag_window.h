// TTagWindow: the tag window "Mp3 tag settings" over its model TForm2, a resizable tool window with the tag
// fields, the three per-file rules and "Close"; it is shown and hidden as the model says.
#pragma once

#include "app/form2.h"

#include <QWidget>

class TBinder;

class TTagWindow : public QWidget {
public:
    TTagWindow(TForm2& AForm, TBinder& ABinder, QWidget* Parent);

    TForm2& Form;
    TBinder& Binder;

protected:
    // The title bar's close box only hides the window, through the model.
    void closeEvent(QCloseEvent* Event) override;
};

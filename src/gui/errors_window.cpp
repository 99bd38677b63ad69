/*
 * Shows the form's error report in a read-only dialog with a button that copies it. Text and
 * visibility belong to the form's models: the dialog follows both and writes back only that it was
 * closed. The form is held by reference and must outlive the dialog.
 */
#include "gui/errors_window.h"

#include "gui/binder.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TErrorsWindow::TErrorsWindow(TForm1& AForm, TBinder& Binder, QWidget* Parent)
    : QDialog(Parent), Report(new QPlainTextEdit(this)), Form(AForm) {
    setObjectName("ErrorsWindow");
    setWindowTitle(QString::fromStdString(Form.ErrorsWindow.Caption()));
    resize(560, 320);
    Report->setReadOnly(true);
    Report->setLineWrapMode(QPlainTextEdit::NoWrap);
    Report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton("Copy all", QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(Report->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Report, 1);
    layout->addWidget(buttons);

    // The subscription is not removed when the dialog is destroyed; the QPointer is then null and
    // the call does nothing.
    const auto show = [self = QPointer<TErrorsWindow>(this)] {
        if (self)
            self->Report->setPlainText(QString::fromStdString(self->Form.ErrorsText.Caption()));
    };
    show();
    Form.ErrorsText.Subscribe(show);
    Binder.BindWindow(this, Form.ErrorsWindow);
}

void TErrorsWindow::closeEvent(QCloseEvent* Event) {
    // Without this the model would still count the window as shown after the user closed it.
    Form.ErrorsWindow.SetVisible(false);
    Event->accept();
}

// The Close button and Escape arrive here through reject(), so the model is told on this path too.
void TErrorsWindow::done(int Result) {
    Form.ErrorsWindow.SetVisible(false);
    QDialog::done(Result);
}

/*
 * Lays out widgets for the controls of TForm2 and hands each pair to TBinder, then binds the
 * window itself. The form and the binder are kept as references, so both must outlive the window.
 * After construction the code here acts only on a request to close, which it refuses and passes to
 * the model.
 */
#include "gui/tag_window.h"

#include "gui/binder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTagWindow::TTagWindow(TForm2& AForm, TBinder& ABinder, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), Form(AForm), Binder(ABinder) {
    setObjectName("Form2");
    setWindowTitle(QString::fromStdString(Form.Caption));
    // A separate window does not inherit its parent's font by itself, so it is copied.
    setFont(Parent != nullptr ? Parent->font() : font());

    auto* fields = new QGridLayout;
    // Labels stand in columns 0 and 2; the boxes' columns 1 and 3 share the spare width.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    // A Span of 3 stretches a box over columns 1 to 3; a Span of 1 leaves room for a second pair,
    // as Track and Year share row 3.
    const auto field = [&](const char* Caption, QWidget* Widget, int Row, int Column, int Span) {
        auto* label = new QLabel(Caption);
        label->setBuddy(Widget);
        fields->addWidget(label, Row, Column);
        // The short boxes keep to the left of their cell.
        fields->addWidget(Widget, Row, Column + 1, 1, Span, Span == 1 ? Qt::AlignLeft : Qt::Alignment());
    };
    const auto edit = [&](TEdit& Control) {
        auto* widget = new QLineEdit;
        Binder.Bind(widget, Control);
        return widget;
    };
    field("Album", edit(Form.AlbumEdit), 0, 0, 3);
    field("Artist", edit(Form.ArtistEdit), 1, 0, 3);
    field("Title", edit(Form.TitleEdit), 2, 0, 3);
    QLineEdit* track = edit(Form.TrackEdit);
    QLineEdit* year = edit(Form.YearEdit);
    track->setMaximumWidth(60);
    year->setMaximumWidth(60);
    field("Track", track, 3, 0, 1);
    field("Year", year, 3, 2, 1);
    auto* genre = new QComboBox;
    Binder.Bind(genre, Form.GenreComboBox);
    field("Genre", genre, 4, 0, 3);
    field("Comment", edit(Form.CommentEdit), 5, 0, 3);

    auto* rules = new QVBoxLayout;
    for (TCheckBox* check :
         {&Form.IncrementTrackCheckBox, &Form.FilenameAsTitleCheckBox, &Form.CopyFromOriginalCheckBox}) {
        auto* widget = new QCheckBox;
        Binder.Bind(widget, *check);
        rules->addWidget(widget);
    }

    auto* close = new QPushButton;
    Binder.Bind(close, Form.Button1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    // The widgets above were made without a parent; adding their layouts to this one makes them
    // the window's children, which it deletes.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(rules);
    layout->addStretch();
    layout->addLayout(buttons);

    // Size and place are set before BindWindow, so the window already has them when the binder
    // gets it.
    resize(Form.Bounds.Width, Form.Bounds.Height);
    move(Form.Bounds.Left, Form.Bounds.Top);
    Binder.BindWindow(this, Form.Window);
}

void TTagWindow::closeEvent(QCloseEvent* Event) {
    // Refusing the event keeps Qt from hiding the window on its own, behind the model's back.
    Event->ignore();
    Binder.Run([this] { Form.CloseBoxClick(); });
}

/*
 * Ties Qt widgets to control models in two directions. Follow shows the model on the widget at
 * once and after each change, with the widget's signals blocked, and a Qt connection passes the
 * user's signal to the model through UserAction, which then shows the model again. Bindings
 * without user input have just the first half. The lambdas hold plain references to the control,
 * and those of the connections also the binder, so both must outlive the widgets. A widget may go
 * first: its connections end with it and the subscriptions check a QPointer.
 */
#include "gui/binder.h"

#include "gui/spin_widget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <exception>

namespace {

// fromStdString reads the bytes as UTF-8, the encoding toStdString produces on the way back to the
// model.
QString Text(const std::string& Value) {
    return QString::fromStdString(Value);
}

// Enabled and visible, as every control has them.
void ShowCommon(QWidget& Widget, const TControl& Control) {
    Widget.setEnabled(Control.Enabled());
    Widget.setVisible(Control.Visible());
}

} // namespace

// Returns normally after showing the message, so UserAction still refreshes the widget when a
// handler fails halfway. Handlers should throw types derived from std::exception, as others pass
// through into Qt's event loop.
void TBinder::Run(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& E) {
        Services.ShowMessage(E.what());
    }
}

void TBinder::Bind(QAbstractButton* Widget, TButton& Control) {
    const auto update = Follow<QAbstractButton, TButton>(Widget, Control, [](QAbstractButton& W, TButton& C) {
        W.setText(Text(C.Caption()));
        ShowCommon(W, C);
    });
    // The update is captured by copy because the local one is gone when Bind returns, while the
    // control is captured by reference and must stay where it is.
    QObject::connect(Widget, &QAbstractButton::clicked, Widget,
                     [this, &Control, update] { UserAction([&] { Control.Click(); }, update); });
}

void TBinder::Bind(QAction* Widget, TMenuItem& Control) {
    const auto update = Follow<QAction, TMenuItem>(Widget, Control, [](QAction& W, TMenuItem& C) {
        W.setText(Text(C.Caption()));
        // Set one by one because a QAction is not a QWidget and cannot go through ShowCommon.
        W.setEnabled(C.Enabled());
        W.setVisible(C.Visible());
    });
    QObject::connect(Widget, &QAction::triggered, Widget,
                     [this, &Control, update] { UserAction([&] { Control.Click(); }, update); });
}

void TBinder::Bind(QCheckBox* Widget, TCheckBox& Control) {
    const auto update = Follow<QCheckBox, TCheckBox>(Widget, Control, [](QCheckBox& W, TCheckBox& C) {
        W.setText(Text(C.Caption()));
        W.setChecked(C.Checked());
        ShowCommon(W, C);
    });
    // Qt has already toggled the box when clicked arrives. If the box was off and the model
    // refuses the click, Qt shows it on for a moment and the update turns it off again. setChecked
    // does not send clicked, unlike toggled.
    QObject::connect(Widget, &QCheckBox::clicked, Widget,
                     [this, &Control, update] { UserAction([&] { Control.Click(); }, update); });
}

void TBinder::Bind(QRadioButton* Widget, TRadioButton& Control) {
    // The model unchecks the other buttons of the group; Qt must not do it on its own.
    Widget->setAutoExclusive(false);
    const auto update =
        Follow<QRadioButton, TRadioButton>(Widget, Control, [](QRadioButton& W, TRadioButton& C) {
            W.setText(Text(C.Caption()));
            // With auto-exclusive on, Qt would ignore setChecked(false) on the group's checked
            // button.
            W.setChecked(C.Checked());
            ShowCommon(W, C);
        });
    // Without auto-exclusive, a click on a checked button unchecks it in Qt; the update checks it
    // again when the model still has it chosen.
    QObject::connect(Widget, &QRadioButton::clicked, Widget,
                     [this, &Control, update] { UserAction([&] { Control.Click(); }, update); });
}

void TBinder::Bind(QGroupBox* Widget, TControl& Control) {
    Follow<QGroupBox, TControl>(Widget, Control, [](QGroupBox& W, TControl& C) {
        W.setTitle(Text(C.Caption()));
        ShowCommon(W, C);
    });
}

void TBinder::Bind(QLineEdit* Widget, TEdit& Control) {
    const auto update = Follow<QLineEdit, TEdit>(Widget, Control, [](QLineEdit& W, TEdit& C) {
        // Setting an equal text would move the cursor while the user types.
        if (W.text() != Text(C.Text()))
            W.setText(Text(C.Text()));
        ShowCommon(W, C);
    });
    // textEdited comes from the user's edits and not from setText. If the model keeps something
    // other than what was typed, the update puts the model's text in the box.
    QObject::connect(Widget, &QLineEdit::textEdited, Widget, [this, &Control, update](const QString& Typed) {
        UserAction([&] { Control.Type(Typed.toStdString()); }, update);
    });
}

void TBinder::Bind(QComboBox* Widget, TComboBox& Control) {
    // Read once, here: a later change of Editable in the model does not reach the widget. NoInsert
    // stops Enter from adding the typed text to the list, whose items come from the model.
    Widget->setEditable(Control.Editable);
    Widget->setInsertPolicy(QComboBox::NoInsert);
    const auto update = Follow<QComboBox, TComboBox>(Widget, Control, [](QComboBox& W, TComboBox& C) {
        QStringList items;
        for (const std::string& item : C.Items())
            items << Text(item);
        QStringList shown;
        for (int i = 0; i < W.count(); ++i)
            shown << W.itemText(i);
        // Rebuilt only when the items differ, as clear() also drops the current index and the
        // edited text.
        if (shown != items) {
            W.clear();
            W.addItems(items);
        }
        W.setMaxVisibleItems(C.DropDownCount);
        // Has to follow the rebuilding of the list, which resets the index, and precede the edit
        // text, because choosing an item in an editable box overwrites that text with the item's.
        W.setCurrentIndex(C.ItemIndex());
        if (W.isEditable()) {
            if (W.currentText() != Text(C.Text()))
                W.setEditText(Text(C.Text()));
        } else {
            // With no item chosen the box shows the model's text ("Wav Type").
            W.setPlaceholderText(C.ItemIndex() < 0 ? Text(C.Text()) : QString());
        }
        ShowCommon(W, C);
    });
    // activated is sent when the user picks an item, even the one already current, and not by
    // setCurrentIndex.
    QObject::connect(Widget, &QComboBox::activated, Widget, [this, &Control, update](int Index) {
        UserAction([&] { Control.Select(Index); }, update);
    });
    // A box that is not editable has no line edit. Follow's blocker covers the combo box and not
    // this inner widget, so the choice of textEdited, which setText does not send, is what
    // prevents a loop.
    if (QLineEdit* edit = Widget->lineEdit())
        // Typing in an editable box changes its text; there is no handler to run for that.
        QObject::connect(edit, &QLineEdit::textEdited, Widget,
                         [this, &Control, update](const QString& Typed) {
                             UserAction([&] { Control.SetText(Typed.toStdString()); }, update);
                         });
}

void TBinder::Bind(QLineEdit* Widget, TLabel& Control) {
    Follow<QLineEdit, TLabel>(Widget, Control, [](QLineEdit& W, TLabel& C) {
        W.setText(Text(C.Caption()));
        // Leaves isModified() true only once the user has typed since the caption was last shown.
        W.setModified(false);
        ShowCommon(W, C);
    });
}

void TBinder::Bind(QLabel* Widget, TLabel& Control) {
    // A label shows its text as it is, unless the window asked for rich text.
    if (Widget->textFormat() == Qt::AutoText)
        Widget->setTextFormat(Qt::PlainText);
    Follow<QLabel, TLabel>(Widget, Control, [](QLabel& W, TLabel& C) {
        W.setText(Text(C.Caption()));
        ShowCommon(W, C);
    });
}

void TBinder::Bind(QLabel* Widget, TButton& Control) {
    Widget->setTextFormat(Qt::RichText);
    Widget->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Follow<QLabel, TButton>(Widget, Control, [](QLabel& W, TButton& C) {
        // Escaping comes first so that characters of the caption cannot act as markup, which is
        // why the two marks are searched for in their escaped form.
        QString caption = Text(C.Caption()).toHtmlEscaped();
        const QString open = QStringLiteral("&lt;link&gt;");
        const QString close = QStringLiteral("&lt;/link&gt;");
        const qsizetype start = caption.indexOf(open);
        // Stays -1 when either mark is absent or the closing one stands only before the opening
        // one; the whole caption is then the link. For "help" marked after "See ", start is 4 and
        // end is 20, and with an opening mark of 12 characters the link text is the 4 characters
        // from 16.
        const qsizetype end = start < 0 ? -1 : caption.indexOf(close, start);
        if (end < 0)
            caption = "<a href=\"link\">" + caption + "</a>";
        else
            caption = caption.left(start) + "<a href=\"link\">" +
                      caption.mid(start + open.size(), end - start - open.size()) + "</a>" +
                      caption.mid(end + close.size());
        W.setText(caption);
        ShowCommon(W, C);
    });
    // The link's target is not used; activating it just clicks the control. No update follows,
    // since a click changes nothing on the label itself.
    QObject::connect(Widget, &QLabel::linkActivated, Widget,
                     [this, &Control] { Run([&] { Control.Click(); }); });
}

void TBinder::Bind(TSpinWidget* Widget, TSpinButton& Control) {
    // Only the enabled and visible states are shown here. The two inner buttons are connected
    // separately, with the spin widget as the context that ends both connections.
    const auto update = Follow<TSpinWidget, TSpinButton>(
        Widget, Control, [](TSpinWidget& W, TSpinButton& C) { ShowCommon(W, C); });
    QObject::connect(Widget->UpButton, &QToolButton::clicked, Widget,
                     [this, &Control, update] { UserAction([&] { Control.ClickUp(); }, update); });
    QObject::connect(Widget->DownButton, &QToolButton::clicked, Widget,
                     [this, &Control, update] { UserAction([&] { Control.ClickDown(); }, update); });
}

void TBinder::Bind(QSlider* Widget, TTrackBar& Control) {
    const auto update = Follow<QSlider, TTrackBar>(Widget, Control, [](QSlider& W, TTrackBar& C) {
        // The range goes first because setValue clamps to the current one: with a slider's default
        // maximum of 99, a position of 150 would become 99.
        W.setRange(C.Min, C.Max);
        W.setTickInterval(C.Frequency);
        W.setValue(C.Position());
        ShowCommon(W, C);
    });
    // Unlike clicked, valueChanged is also sent for setValue, so Follow's blocker is what keeps a
    // refresh from calling Move again.
    QObject::connect(Widget, &QSlider::valueChanged, Widget, [this, &Control, update](int Position) {
        UserAction([&] { Control.Move(Position); }, update);
    });
}

void TBinder::Bind(QLabel* Widget, TTrackBar& Control) {
    Widget->setTextFormat(Qt::PlainText);
    // Not listed as the control's widget, which stays the slider.
    Control.Subscribe([widget = QPointer<QLabel>(Widget), &Control] {
        if (widget)
            widget->setNum(Control.Position());
    });
    // Follow makes the first display itself; this binding goes without it and needs its own.
    Widget->setNum(Control.Position());
}

void TBinder::Bind(QTabWidget* Pages, QWidget* Page, TTabSheet& Control) {
    // The signals stay blocked: a page hidden by the program brings another to the front without its Show.
    Follow<QTabWidget, TTabSheet>(Pages, Control,
                                  [page = QPointer<QWidget>(Page)](QTabWidget& W, TTabSheet& C) {
                                      if (!page)
                                          return;
                                      // Looked up each time, since a page's index shifts when tabs
                                      // before it are added or removed.
                                      const int index = W.indexOf(page);
                                      W.setTabText(index, Text(C.Caption()));
                                      W.setTabVisible(index, C.TabVisible() && C.Visible());
                                      page->setEnabled(C.Enabled());
                                  });
    // Must come after Follow, which has listed the whole tab widget for this control; WidgetOf
    // should find the page instead.
    FWidgets[&Control] = Page;
    // The signal reaches the connection of every bound page, so each one checks that the new page
    // is its own. With no page left the index is -1, widget() gives null and nothing runs.
    QObject::connect(Pages, &QTabWidget::currentChanged, Page, [this, Pages, Page, &Control](int Index) {
        if (Pages->widget(Index) == Page)
            Run([&] { Control.Show(); });
    });
}

void TBinder::BindWindow(QWidget* Widget, TControl& Control) {
    Follow<QWidget, TControl>(Widget, Control, [](QWidget& W, TControl& C) {
        // Without this check, each change of the control would raise an open window again and take
        // the focus. A window the user closes must tell the model itself, as TErrorsWindow does,
        // since nothing here listens for it.
        if (C.Visible() == W.isVisible())
            return;
        W.setVisible(C.Visible());
        // A window the program shows comes to the front, over the window it was opened from.
        if (C.Visible()) {
            W.raise();
            W.activateWindow();
        }
    });
}

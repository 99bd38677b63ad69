/*
 * Turns keys, wheel turns and typed text into changes of one shown value without knowing its
 * limits. The handlers of the buttons' clicks must update the box before they return, because Step
 * compares its text before and after each click. An event filter on the box, which holds the
 * focus, passes the stepping keys and the wheel to this widget's own handlers.
 */
#include "gui/spin_widget.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWheelEvent>

namespace {

QToolButton* ArrowButton(QWidget* Parent, Qt::ArrowType Arrow) {
    auto* button = new QToolButton(Parent);
    button->setArrowType(Arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(17, 12);
    return button;
}

// One notch of a common mouse wheel.
constexpr int WheelNotch = 120;

} // namespace

TSpinWidget::TSpinWidget(QWidget* Parent)
    : QWidget(Parent), Value(new QLineEdit(this)), UpButton(ArrowButton(this, Qt::UpArrow)),
      DownButton(ArrowButton(this, Qt::DownArrow)) {
    Value->setAlignment(Qt::AlignCenter);
    Value->setFixedSize(40, 22);
    Value->setMaxLength(6);
    Value->installEventFilter(this);
    connect(Value, &QLineEdit::returnPressed, this, [this] { TakeTyped(); });

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(1);
    layout->addWidget(Value, 0, 0, 2, 1, Qt::AlignVCenter);
    layout->addWidget(UpButton, 0, 1);
    layout->addWidget(DownButton, 1, 1);
    // The sum of the parts: 40 + 4 + 17 = 61 wide and 12 + 1 + 12 = 25 high. A change to a box,
    // button or spacing must be carried over here.
    setFixedSize(61, 25);
    // The box takes the focus for the whole spinner: by the Tab key, a click and the wheel.
    setFocusPolicy(Qt::WheelFocus);
    setFocusProxy(Value);
}

void TSpinWidget::TakeTyped() {
    // Only the user's edits set this flag, not setText, so Return followed by a loss of focus
    // hands the text on once.
    if (!Value->isModified())
        return;
    // Cleared before the call, so that a focus change caused by OnTyped itself does not hand on
    // the same text again.
    Value->setModified(false);
    if (OnTyped)
        OnTyped(Value->text());
}

void TSpinWidget::Step(QToolButton* Button, int Times) {
    // What was typed and not yet taken is taken first, as the base of the steps.
    TakeTyped();
    for (int i = 0; i < Times && Button->isEnabled(); ++i) {
        const QString before = Value->text();
        Button->click();
        // With a limit of 100 and steps of 1, Page Up at 97 presses four times: the fourth leaves
        // 100 unchanged and ends the loop.
        if (Value->text() == before)
            break;
    }
}

bool TSpinWidget::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Value) {
        if (Event->type() == QEvent::FocusOut)
            TakeTyped();
        else if (Event->type() == QEvent::KeyPress)
            switch (static_cast<QKeyEvent*>(Event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                keyPressEvent(static_cast<QKeyEvent*>(Event));
                // Returning true keeps the box from handling the key too; a loss of focus goes on
                // to it below.
                return true;
            default:
                break;
            }
        else if (Event->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(Event));
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSpinWidget::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Up:
        Step(UpButton, 1);
        break;
    case Qt::Key_Down:
        Step(DownButton, 1);
        break;
    case Qt::Key_PageUp:
        Step(UpButton, PageSteps);
        break;
    case Qt::Key_PageDown:
        Step(DownButton, PageSteps);
        break;
    default:
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

void TSpinWidget::wheelEvent(QWheelEvent* Event) {
    if (!isEnabled())
        return QWidget::wheelEvent(Event);
    FWheelRest += Event->angleDelta().y();
    // Division drops the fraction toward zero in both directions: a sum of 150 gives one notch and
    // leaves 30, and -150 gives -1 and leaves -30.
    const int notches = FWheelRest / WheelNotch;
    FWheelRest -= notches * WheelNotch;
    if (notches > 0)
        Step(UpButton, notches);
    else if (notches < 0)
        Step(DownButton, -notches);
    Event->accept();
}

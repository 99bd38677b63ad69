#include "gui/spin_widget.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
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
    : QWidget(Parent), Value(new QLabel(this)), UpButton(ArrowButton(this, Qt::UpArrow)),
      DownButton(ArrowButton(this, Qt::DownArrow)) {
    Value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Value->setAlignment(Qt::AlignCenter);
    Value->setFixedSize(40, 22);
    Value->setAutoFillBackground(true);
    ShowFocus(false);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(1);
    layout->addWidget(Value, 0, 0, 2, 1, Qt::AlignVCenter);
    layout->addWidget(UpButton, 0, 1);
    layout->addWidget(DownButton, 1, 1);
    setFixedSize(61, 25);
    // Taken by the Tab key, a click and the wheel, like any box that holds a value.
    setFocusPolicy(Qt::WheelFocus);
}

void TSpinWidget::Step(QToolButton* Button, int Times) {
    for (int i = 0; i < Times && Button->isEnabled(); ++i) {
        const QString before = Value->text();
        Button->click();
        if (Value->text() == before)
            break;
    }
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
    const int notches = FWheelRest / WheelNotch;
    FWheelRest -= notches * WheelNotch;
    if (notches > 0)
        Step(UpButton, notches);
    else if (notches < 0)
        Step(DownButton, -notches);
    Event->accept();
}

void TSpinWidget::focusInEvent(QFocusEvent* Event) {
    ShowFocus(true);
    QWidget::focusInEvent(Event);
}

void TSpinWidget::focusOutEvent(QFocusEvent* Event) {
    ShowFocus(false);
    QWidget::focusOutEvent(Event);
}

// The value box takes the selection colours while the keys step it.
void TSpinWidget::ShowFocus(bool Focused) {
    QPalette palette = Value->palette();
    palette.setColor(QPalette::Window, Focused ? palette.color(QPalette::Highlight) : QColor(Qt::white));
    palette.setColor(QPalette::WindowText,
                     Focused ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    Value->setPalette(palette);
}

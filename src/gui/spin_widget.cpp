#include "gui/spin_widget.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ArrowButton(QWidget* Parent, Qt::ArrowType Arrow) {
    auto* button = new QToolButton(Parent);
    button->setArrowType(Arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(17, 12);
    return button;
}

} // namespace

TSpinWidget::TSpinWidget(QWidget* Parent)
    : QWidget(Parent), UpButton(ArrowButton(this, Qt::UpArrow)),
      DownButton(ArrowButton(this, Qt::DownArrow)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(UpButton);
    layout->addWidget(DownButton);
    setFixedSize(17, 25);
}

// TSpinWidget: a pair of small arrow buttons that step a value up and down; the value is a label beside it.
#pragma once

#include <QWidget>

class QToolButton;

class TSpinWidget : public QWidget {
public:
    explicit TSpinWidget(QWidget* Parent);

    QToolButton* UpButton;
    QToolButton* DownButton;
};

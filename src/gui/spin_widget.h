// TSpinWidget: a value in a sunken box with a pair of small arrow buttons beside it. The arrow keys, Page Up
// and Page Down and the mouse wheel press the same buttons, so every step goes through the buttons' handlers
// with their steps and limits.
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

class TSpinWidget : public QWidget {
public:
    explicit TSpinWidget(QWidget* Parent);

    // Page Up and Page Down press a button this many times, as long as the value still moves.
    static constexpr int PageSteps = 10;

    QLabel* Value;
    QToolButton* UpButton;
    QToolButton* DownButton;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    // Presses Button up to Times times, stopping once a press leaves the value as it was.
    void Step(QToolButton* Button, int Times);
    void ShowFocus(bool Focused);

    // Wheel turns smaller than one notch add up until they make one.
    int FWheelRest = 0;
};

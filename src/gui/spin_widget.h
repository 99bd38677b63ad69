// TSpinWidget: a value in an editable box with a pair of small arrow buttons beside it. The arrow keys, Page
// Up and Page Down and the mouse wheel press the same buttons, so every step goes through the buttons'
// handlers with their steps and limits; a typed value is handed on with Return and when the focus leaves.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

class TSpinWidget : public QWidget {
public:
    explicit TSpinWidget(QWidget* Parent);

    // Page Up and Page Down press a button this many times, as long as the value still moves.
    static constexpr int PageSteps = 10;

    QLineEdit* Value;
    // The text typed into the box, on Return or when the focus leaves it; the box then shows its value
    // again, whatever became of the text.
    std::function<void(const QString& Text)> OnTyped;
    QToolButton* UpButton;
    QToolButton* DownButton;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Presses Button up to Times times, stopping once a press leaves the value as it was.
    void Step(QToolButton* Button, int Times);
    void TakeTyped();

    // Wheel turns smaller than one notch add up until they make one.
    int FWheelRest = 0;
};

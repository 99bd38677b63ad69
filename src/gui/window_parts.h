// The drawn parts of the main window: its own title bar (a purple gradient that drags the window), the
// "Actions" bar with its clickable items, the page control whose tabs all fit, and the stretched background
// picture that is also a button.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QTabWidget>
#include <QWidget>

#include <functional>

class QPushButton;

class TTitleBar : public QWidget {
public:
    TTitleBar(const QString& ACaption, QWidget* Parent);
    QString Caption;
    // A double click on the bar, as desktops maximize a window from its title.
    std::function<void()> OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FDragging = false;
    QPoint FGrabOffset;
};

class TActionBar : public QFrame {
public:
    TActionBar(const QString& ATitle, QWidget* Parent);
    // A new item at the end of the bar.
    QPushButton* AddItem(const QString& ObjectName);

    static constexpr int HeaderHeight = 24;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FTitle;
};

// A page control whose tabs are drawn with little padding and, when they still do not fit, in a smaller
// font, so that every tab shows its whole caption without scroll arrows.
class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* Parent);
    // The font size below which the tabs shrink no further (scroll arrows then take over).
    static constexpr qreal SmallestPointSize = 6;
    // Chooses the tabs' font for the captions and the width they have now.
    void FitTabs();
    // The control's width at which every tab shows whole in a font of PointSize.
    int WidthForTabs(qreal PointSize) const;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void tabInserted(int Index) override;

private:
    // The width all tabs take in Font.
    int TabsWidth(const QFont& Font) const;
};

class TPictureButton : public QAbstractButton {
public:
    TPictureButton(QImage APicture, QWidget* Parent);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage FPicture;
};

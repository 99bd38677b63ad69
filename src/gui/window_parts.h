// The drawn parts of the main window: its own title bar (a purple gradient that drags the window), the
// "Actions" bar with its clickable items in the palette's colours, the page control whose tabs all fit, and
// the stretched background picture that is also a button.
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
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    QString FTitle;
};

// A page control whose tabs show their whole captions, whatever the style: the window is never made narrower
// than WidthForTabs, so no tab is cut or scrolled away.
class TPageControl : public QTabWidget {
public:
    explicit TPageControl(QWidget* Parent);
    static constexpr qreal TabPointSize = 7;
    // The control's width at which every visible tab shows whole.
    int WidthForTabs() const;
};

class TPictureButton : public QAbstractButton {
public:
    TPictureButton(QImage APicture, QWidget* Parent);
    void SetPicture(QImage Picture);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage FPicture;
};

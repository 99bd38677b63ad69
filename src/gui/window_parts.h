// The drawn parts of the main window: its own title bar (a purple gradient that drags the window), the
// "Actions" bar with its clickable items, and the stretched background picture that is also a button.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QWidget>

class QPushButton;

class TTitleBar : public QWidget {
public:
    TTitleBar(const QString& ACaption, QWidget* Parent);
    QString Caption;

protected:
    void paintEvent(QPaintEvent* Event) override;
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

class TPictureButton : public QAbstractButton {
public:
    TPictureButton(QImage APicture, QWidget* Parent);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage FPicture;
};

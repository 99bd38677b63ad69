#include "gui/window_parts.h"

#include "gui/artwork.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

TTitleBar::TTitleBar(const QString& ACaption, QWidget* Parent) : QWidget(Parent), Caption(ACaption) {
    setObjectName("TitleBar");
}

void TTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PurpleGradient(rect()));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, Caption);
}

void TTitleBar::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && OnDoubleClick)
        OnDoubleClick();
}

void TTitleBar::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(Event);
    // The desktop moves the window itself where it can (Wayland allows nothing else); else it follows here.
    QWindow* handle = window()->windowHandle();
    if (handle != nullptr && handle->startSystemMove())
        return;
    FDragging = true;
    FGrabOffset = Event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TTitleBar::mouseMoveEvent(QMouseEvent* Event) {
    if (FDragging)
        window()->move(Event->globalPosition().toPoint() - FGrabOffset);
}

void TTitleBar::mouseReleaseEvent(QMouseEvent* Event) {
    FDragging = false;
    QWidget::mouseReleaseEvent(Event);
}

namespace {

// The palette's text on the palette's base, which the bar's body is painted with.
const char* const ItemStyle =
    "QPushButton { text-align: left; padding: 2px 10px; border: none; color: palette(text); }"
    "QPushButton:hover { color: palette(link); text-decoration: underline; }"
    "QPushButton:focus { background: palette(highlight); color: palette(highlighted-text); border-radius: "
    "3px; }"
    "QPushButton:disabled { color: palette(mid); }";

} // namespace

TActionBar::TActionBar(const QString& ATitle, QWidget* Parent) : QFrame(Parent), FTitle(ATitle) {
    setObjectName("JvXPBar1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, HeaderHeight + 4, 4, 4);
    layout->setSpacing(0);
    layout->addStretch();
}

QPushButton* TActionBar::AddItem(const QString& ObjectName) {
    auto* item = new QPushButton(this);
    item->setObjectName(ObjectName);
    item->setFlat(true);
    item->setCursor(Qt::PointingHandCursor);
    item->setStyleSheet(ItemStyle);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(layout->count() - 1, item);
    return item;
}

// A style sheet takes the palette's colours when it is set: a new palette needs it set again.
void TActionBar::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::PaletteChange)
        for (QPushButton* item : findChildren<QPushButton*>()) {
            item->setStyleSheet(QString());
            item->setStyleSheet(ItemStyle);
        }
    QFrame::changeEvent(Event);
}

void TActionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QColor(0x8e, 0x5c, 0xc2));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(body, 5, 5);
    QPainterPath header;
    header.addRoundedRect(QRectF(body.left(), body.top(), body.width(), HeaderHeight + 6), 5, 5);
    painter.setClipRect(QRectF(body.left(), body.top(), body.width(), HeaderHeight));
    painter.fillPath(header, PurpleGradient(body));
    painter.setClipping(false);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(body.left() + 10, body.top(), body.width() - 20, HeaderHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, FTitle);
}

namespace {

// A tab bar that tells each tab's own size: as its style and font make it, less a quarter of the style's
// padding around the caption, so that nine tabs fit a small screen with their captions whole.
class TMeasuredTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    QSize tabSizeHint(int Index) const override {
        QSize size = QTabBar::tabSizeHint(Index);
        size.rwidth() -= style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, this) / 4;
        return size;
    }
};

} // namespace

TPageControl::TPageControl(QWidget* Parent) : QTabWidget(Parent) {
    setTabBar(new TMeasuredTabBar(this));
    // Nine captions in a slightly smaller font than the pages' keep the window within a small screen.
    QFont font = tabBar()->font();
    font.setPointSizeF(TabPointSize);
    tabBar()->setFont(font);
    // Some styles squeeze tabs that do not fit, cutting their captions; these keep their size.
    tabBar()->setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
}

int TPageControl::WidthForTabs() const {
    const auto* bar = static_cast<const TMeasuredTabBar*>(tabBar());
    int width = 0;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i))
            width += bar->tabSizeHint(i).width();
    // The bar's frame overlaps the page by a few pixels at each end.
    return width + 2 * style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this) + 4;
}

TPictureButton::TPictureButton(QImage APicture, QWidget* Parent)
    : QAbstractButton(Parent), FPicture(std::move(APicture)) {
    setFocusPolicy(Qt::NoFocus);
}

void TPictureButton::SetPicture(QImage Picture) {
    FPicture = std::move(Picture);
    update();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FPicture);
}

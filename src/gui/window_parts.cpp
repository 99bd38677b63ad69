#include "gui/window_parts.h"

#include "gui/artwork.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

// The tabs' side padding, a little less than the wide default of the styles.
class TCompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override {
        if (Metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(Metric, Option, Widget);
    }
};

} // namespace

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
    item->setStyleSheet("QPushButton { text-align: left; padding: 2px 10px; border: none; color: #3d1a5c; }"
                        "QPushButton:hover { color: #8e5cc2; text-decoration: underline; }"
                        "QPushButton:focus { background: rgba(142, 92, 194, 48); border-radius: 3px; }"
                        "QPushButton:disabled { color: #9a94a3; }");
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(layout->count() - 1, item);
    return item;
}

void TActionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QColor(0x8e, 0x5c, 0xc2));
    painter.setBrush(QColor(255, 255, 255, 200));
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

TPageControl::TPageControl(QWidget* Parent) : QTabWidget(Parent) {
    auto* style = new TCompactTabStyle;
    style->setParent(tabBar());
    tabBar()->setStyle(style);
    tabBar()->setElideMode(Qt::ElideNone);
}

int TPageControl::TabsWidth(const QFont& Font) const {
    const QFontMetrics metrics(Font);
    const int padding = tabBar()->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabBar());
    int width = 0;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i))
            width += metrics.horizontalAdvance(tabText(i)) + padding;
    return width;
}

// The room beside the tabs: the bar's frame overlaps the page by a few pixels at each end.
constexpr int TabBarOverlap = 4;

int TPageControl::WidthForTabs(qreal PointSize) const {
    QFont font = this->font();
    font.setPointSizeF(PointSize);
    return TabsWidth(font) + TabBarOverlap;
}

void TPageControl::FitTabs() {
    const int room = width() - TabBarOverlap;
    QFont font = this->font();
    const qreal full = font.pointSizeF();
    for (qreal size = full; size >= SmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        if (TabsWidth(font) <= room)
            break;
    }
    if (tabBar()->font() != font)
        tabBar()->setFont(font);
}

void TPageControl::resizeEvent(QResizeEvent* Event) {
    FitTabs();
    QTabWidget::resizeEvent(Event);
}

void TPageControl::tabInserted(int Index) {
    QTabWidget::tabInserted(Index);
    FitTabs();
}

TPictureButton::TPictureButton(QImage APicture, QWidget* Parent)
    : QAbstractButton(Parent), FPicture(std::move(APicture)) {
    setFocusPolicy(Qt::NoFocus);
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), FPicture);
}

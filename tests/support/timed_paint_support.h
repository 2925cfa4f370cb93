#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

// For tests of timed repaints: what a view paints as its window's backing
// store asks for it, and that picture built up area by area.

// The areas a widget paints, recorded by an event filter.
struct PaintedAreas : QObject {
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    // Each paint's bounding box, the area drawn at once.
    std::vector<QRect> boxes() const {
        std::vector<QRect> result;
        for (const QRegion& region : regions) result.push_back(region.boundingRect());
        return result;
    }
    QRegion all() const {
        QRegion union_;
        for (const QRegion& region : regions) union_ += region;
        return union_;
    }
    void clear() { regions.clear(); }
};

// Lets a timed repaint's areas go out one after the other (each waits for
// the paint of the one before).
inline void settlePaints() {
    for (int i = 0; i < 200; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline QImage renderedWhole(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, QRegion(), QWidget::DrawChildren);
    return image;
}

// Paints the widget anew into `shown` only within `regions`, as the backing
// store of a translucent window does (cleared, then painted).
inline void repaintAreas(QImage& shown, QWidget& widget, const std::vector<QRegion>& regions) {
    for (const QRegion& region : regions) {
        QPainter clear(&shown);
        clear.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QRect& rect : region) clear.fillRect(rect, Qt::transparent);
        clear.end();
        widget.render(&shown, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    }
}

// The bounding box of the pixels that differ (empty when none do).
inline QRect differingArea(const QImage& a, const QImage& b) {
    QRect area;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
    return area;
}

// The largest difference of one colour channel between two pictures of the
// same size (256 for different sizes). A line from the same start to a new
// end is rasterised a level or two apart along its length (its outline's
// edges run between other end points), so a repaint of the moved end alone
// leaves the rest within that of a whole paint; a missed pixel of the end
// is dozens of levels off.
inline int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

#pragma once

// Finds the text a widget draws cut off: a line whose letters reach past the clip
// it is drawn under (the widget's own area, or the rectangle a painter's
// drawText was given) or past the widget. It paints the widget and every
// child shown in it into a recording device that draws nothing and keeps,
// for each line of text, where it went and what clipped it, so a label and
// a card that paints its own text are judged alike. Main thread only, with
// a QApplication. Runs the font passes' checks: a text clipped under a
// desktop's font fails whichever font the suite was started with.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QTextItem>
#include <QWidget>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace test_support {

namespace clipped_text_detail {

// A pixel and a half of slack: the font engines round a glyph's ink out to
// whole pixels, and the half of an antialiased edge is no cut letter.
constexpr double kSlack = 1.5;

inline bool reachesPast(const QRectF& text, const QRectF& area) {
    return text.left() < area.left() - kSlack || text.top() < area.top() - kSlack ||
           text.right() > area.right() + kSlack || text.bottom() > area.bottom() + kSlack;
}

class RecordingEngine final : public QPaintEngine {
public:
    explicit RecordingEngine(std::vector<std::string>& found) : QPaintEngine(AllFeatures), found_(found) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) transform_ = state.transform();
    }
    Type type() const override { return User; }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}

    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        const QString text = item.text().trimmed();
        if (text.isEmpty()) return;
        // The ink of the line's glyphs, in the device: a line box taller than
        // its clip cuts nothing while the letters it holds are inside.
        const QRectF line = QFontMetricsF(item.font()).tightBoundingRect(item.text()).translated(origin);
        const QRectF onDevice = transform_.mapRect(line);
        QRectF shown = QRectF(systemClip().boundingRect());
        if (shown.isEmpty()) shown = QRectF(QPointF(0, 0), QSizeF(paintDevice()->width(), paintDevice()->height()));
        const QPainter* drawing = painter();
        if (drawing && drawing->hasClipping()) shown &= transform_.mapRect(drawing->clipBoundingRect());
        if (!reachesPast(onDevice, shown)) return;
        found_.push_back(QStringLiteral("\"%1\" (%2 px %3) drawn at %4,%5 %6x%7 is cut by %8,%9 %10x%11")
                             .arg(text, QString::number(item.font().pixelSize()), QFontInfo(item.font()).family())
                             .arg(onDevice.x())
                             .arg(onDevice.y())
                             .arg(onDevice.width())
                             .arg(onDevice.height())
                             .arg(shown.x())
                             .arg(shown.y())
                             .arg(shown.width())
                             .arg(shown.height())
                             .toStdString());
    }

private:
    std::vector<std::string>& found_;
    QTransform transform_;
};

// The widget's size and resolution, with an engine that only records. Its
// ratio of device pixels is 1: text is laid out in the widget's own pixels.
class RecordingDevice final : public QPaintDevice {
public:
    RecordingDevice(const QWidget& widget, std::vector<std::string>& found) : widget_(widget), engine_(found) {}
    ~RecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return widget_.width();
        case PdmHeight: return widget_.height();
        case PdmWidthMM: return widget_.widthMM();
        case PdmHeightMM: return widget_.heightMM();
        case PdmDepth: return 32;
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDpiX:
        case PdmPhysicalDpiX: return widget_.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY: return widget_.logicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    const QWidget& widget_;
    mutable RecordingEngine engine_;
};

}  // namespace clipped_text_detail

// Each line of text `widget` and the children it shows draw cut off, with
// where it went and the area it had; empty when every line is whole. The
// widget is laid out at its current size, shown or not.
inline std::vector<std::string> clippedTexts(QWidget& widget) {
    std::vector<std::string> found;
    clipped_text_detail::RecordingDevice device(widget, found);
    widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return found;
}

// For a test: success when every line `widget` draws is whole, else a
// failure that lists the lines cut off.
inline ::testing::AssertionResult textIsWhole(QWidget& widget) {
    const std::vector<std::string> clipped = clippedTexts(widget);
    if (clipped.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "text cut off:";
    for (const std::string& line : clipped) failure << "\n  " << line;
    return failure;
}

}  // namespace test_support

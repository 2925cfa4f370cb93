#pragma once

#include <functional>

#include <QWidget>

#include "core/corner_app.h"
#include "core/corner_geometry.h"
#include "core/date.h"
#include "shell/minimized_corner_status.h"

class QMenu;
class QTimer;

namespace perchlight {

// The minimised mark: a small square in the screen corner, cut to the corner
// outline, that still tells the state of the visible card (a wash of its
// colour, a progress line along the inner edge, its symbol). It refreshes
// every second, but only while its status moves on with the clock, and
// while hidden not at all (it refreshes as it shows).
class MinimizedCornerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double markSide = 48;

    explicit MinimizedCornerView(QWidget* parent = nullptr);

    struct Appearance {
        CornerApp app = CornerApp::media;
        PlayerCorner corner = PlayerCorner::right;
        CornerShapeStyle shape = CornerShapeStyle::straight;
        bool dark = false;
        bool minimizeWhenIdle = false;
        friend bool operator==(const Appearance&, const Appearance&) = default;
    };
    void setAppearance(const Appearance& appearance);
    // Where the status comes from, read at every refresh.
    void setStatusSource(std::function<MinimizedCornerStatus(CornerApp, Date)> source);
    void setClock(std::function<Date()> clock);
    // Fills the context menu.
    void setMenuFiller(std::function<void(QMenu&)> filler);
    // Recomputes the status now (the owner calls it when the model changes).
    void refresh();

    const MinimizedCornerStatus& status() const { return status_; }
    bool isTicking() const;

    // Draws a mark of any side into a rectangle, for the scaled mark of a resize drag.
    static void paintMark(QPainter& painter, const QRectF& rect, const Appearance& appearance,
                          const MinimizedCornerStatus& status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTicking();

    Appearance appearance_;
    MinimizedCornerStatus status_;
    std::function<MinimizedCornerStatus(CornerApp, Date)> source_;
    std::function<Date()> clock_;
    std::function<void(QMenu&)> menuFiller_;
    QTimer* ticker_ = nullptr;
};

}  // namespace perchlight

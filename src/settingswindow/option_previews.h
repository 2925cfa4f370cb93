#pragma once

#include <QWidget>

#include "core/appearance_mode.h"
#include "core/corner_geometry.h"

namespace perchlight {

// The small pictures inside the option tiles of the General and Appearance pages.

// A 43 × 30 screen with the corner figure in one bottom corner, accented when
// that corner is the one in use.
class CornerPositionPreview final : public QWidget {
    Q_OBJECT
public:
    CornerPositionPreview(PlayerCorner corner, QWidget* parent = nullptr);
    void setState(CornerShapeStyle style, bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlayerCorner corner_;
    CornerShapeStyle style_ = CornerShapeStyle::straight;
    bool selected_ = false;
};

// A 54 × 54 corner figure in one outline with its progress edge 62% drawn.
class CornerShapePreview final : public QWidget {
    Q_OBJECT
public:
    CornerShapePreview(CornerShapeStyle style, QWidget* parent = nullptr);
    void setCorner(PlayerCorner corner);
    PlayerCorner corner() const { return corner_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CornerShapeStyle style_;
    PlayerCorner corner_ = PlayerCorner::right;
};

// A strip 34 points tall, half one grey and half another.
class ThemePreview final : public QWidget {
    Q_OBJECT
public:
    ThemePreview(AppearanceMode mode, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppearanceMode mode_;
};

}  // namespace perchlight

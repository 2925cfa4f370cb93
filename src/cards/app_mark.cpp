/*
 * Draws one mark, a two by two grid of rounded cells, in three forms: outlined cells for the tray,
 * a tiled raster icon, and the same tiled icon as SVG text. The grid's geometry is worked out in
 * appMarkCells alone, so a change there reaches all three. The raster and SVG icons also share the
 * tile's fractions and colours, which keeps them alike.
 */
#include "cards/app_mark.h"

#include <algorithm>
#include <cstdio>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace perchlight {

namespace {

// The tile and the mark on it, as fractions of the icon's side.
constexpr double appIconTileRadius = 0.22;
constexpr double appIconMarkInset = 0.2;
const QColor appIconTileColor(0x2F, 0x34, 0x3D);
const QColor appIconCellColor(0xF2, 0xF2, 0xF2);

QRectF appIconMarkArea(double side) {
    const double inset = side * appIconMarkInset;
    return {inset, inset, side - 2 * inset, side - 2 * inset};
}

}  // namespace

// Sizes come from the shorter side, and the grid starts at the area's top left corner. Two cells
// and the gap fill that side exactly: in a 128 icon the area is 76.8 wide, so the gap is 10.752,
// each cell 33.024 and the radius 8.256.
AppMarkCells appMarkCells(QRectF area) {
    const double side = std::min(area.width(), area.height());
    const double gap = side * 0.14;
    const double cell = (side - gap) / 2;
    AppMarkCells mark;
    mark.radius = cell * 0.25;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            mark.cells[static_cast<std::size_t>(row * 2 + column)] =
                QRectF(area.x() + column * (cell + gap), area.y() + row * (cell + gap), cell, cell);
        }
    }
    return mark;
}

QIcon trayMarkIcon() {
    QIcon icon;
    for (int size : {16, 18, 22, 24, 32, 36, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline grows with the size, 1 wide at 16 and 3 at 48. Half of it falls outside the
        // edge it follows; at 48 the one-pixel margin and half-pixel inset below leave it just
        // enough room to end at the pixmap's border.
        painter.setPen(QPen(QColor(40, 40, 40, 220), std::max(1.0, size / 16.0)));
        painter.setBrush(QColor(240, 240, 240));
        const AppMarkCells mark = appMarkCells(QRectF(1, 1, size - 2, size - 2));
        for (const QRectF& cell : mark.cells) {
            painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), mark.radius, mark.radius);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appIconTileColor);
    const double side = size;
    painter.drawRoundedRect(QRectF(0, 0, side, side), side * appIconTileRadius, side * appIconTileRadius);
    painter.setBrush(appIconCellColor);
    const AppMarkCells mark = appMarkCells(appIconMarkArea(side));
    for (const QRectF& cell : mark.cells) painter.drawRoundedRect(cell, mark.radius, mark.radius);
    // Painting has to end before the image is handed out.
    painter.end();
    return image;
}

std::string appIconSvg() {
    // The header and tile below spell this side out as 128, so they must change with it.
    constexpr double side = 128;
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    const auto color = [](const QColor& c) { return c.name(QColor::HexRgb).toStdString(); };
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">\n";
    svg += "  <rect x=\"0\" y=\"0\" width=\"128\" height=\"128\" rx=\"" + number(side * appIconTileRadius) +
           "\" fill=\"" + color(appIconTileColor) + "\"/>\n";
    const AppMarkCells mark = appMarkCells(appIconMarkArea(side));
    for (const QRectF& cell : mark.cells) {
        svg += "  <rect x=\"" + number(cell.x()) + "\" y=\"" + number(cell.y()) + "\" width=\"" + number(cell.width()) +
               "\" height=\"" + number(cell.height()) + "\" rx=\"" + number(mark.radius) + "\" fill=\"" +
               color(appIconCellColor) + "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

}  // namespace perchlight

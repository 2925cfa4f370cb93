#pragma once

#include <cmath>
#include <variant>
#include <vector>

namespace perchlight {

// Plain geometry values for the corner's shared maths. Unless a function says
// otherwise, coordinates have their origin at the top left and y grows
// downwards, as views draw.
struct Point {
    double x = 0;
    double y = 0;

    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    static Rect centredAt(Point center, double width, double height) {
        return {center.x - width / 2, center.y - height / 2, width, height};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An outline made of straight lines and elliptical arcs. An arc runs from
// `startAngle` to `endAngle` (radians, either direction) through the points
// (center.x + radiusX·cos θ, center.y + radiusY·sin θ); a negative radius
// mirrors the arc on that axis. Views turn it into their own path type.
struct ShapePath {
    struct MoveTo {
        Point point;
        friend bool operator==(const MoveTo&, const MoveTo&) = default;
    };
    struct LineTo {
        Point point;
        friend bool operator==(const LineTo&, const LineTo&) = default;
    };
    struct ArcTo {
        Point center;
        double radiusX = 0;
        double radiusY = 0;
        double startAngle = 0;
        double endAngle = 0;
        Point pointAt(double angle) const {
            return {center.x + radiusX * std::cos(angle), center.y + radiusY * std::sin(angle)};
        }
        friend bool operator==(const ArcTo&, const ArcTo&) = default;
    };
    struct Close {
        friend bool operator==(const Close&, const Close&) = default;
    };
    using Element = std::variant<MoveTo, LineTo, ArcTo, Close>;

    std::vector<Element> elements;

    bool isEmpty() const { return elements.empty(); }
    // The last point the path reaches; (0, 0) for an empty path.
    Point currentPoint() const;
    // Straight segments through the path, at most `maxArcStep` radians of arc
    // per segment. Each sub-path is one list; a closed one ends at its start.
    std::vector<std::vector<Point>> polylines(double maxArcStep = 0.02) const;
};

}  // namespace perchlight

/*
 * Makes the colours and fonts for the cards. Fixed tints and the search for a rounded family are
 * worked out on first use and kept in function statics, while the other results are built on each
 * call.
 */
#include "timers/card_style.h"

#include <cmath>

#include <QFontDatabase>
#include <QFontMetricsF>

namespace perchlight {

QColor pomodoroTint() {
    static const QColor tint = QColor::fromRgbF(0.84F, 0.18F, 0.23F);
    return tint;
}

QColor timerSystemRed() {
    static const QColor red = QColor::fromRgbF(1.0F, 0.23F, 0.19F);
    return red;
}

QColor cardPrimary(bool dark, double opacity) {
    QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // An opacity of 1 means an alpha of 0.88, and other values scale it: the dark secondary colour
    // ends at 0.62 * 0.88, about 0.55.
    color.setAlphaF(static_cast<float>(0.88 * opacity));
    return color;
}

QColor cardSecondary(bool dark) { return cardPrimary(dark, dark ? 0.62 : 0.58); }

namespace {

// The first rounded sans family the machine has, or none.
const QString& roundedFamily() {
    // The list is in order of preference. The search runs once, so a family installed later is not
    // noticed until the program restarts.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Nunito", "Varela Round", "M PLUS Rounded 1c", "Comfortaa", "Quicksand"}) {
            if (installed.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
        }
        return QString();
    }();
    return family;
}

}  // namespace

QFont cardFont(double pixelSize, QFont::Weight weight, bool rounded) {
    QFont font;
    if (rounded && !roundedFamily().isEmpty()) font.setFamily(roundedFamily());
    // Qt needs a pixel size above zero, hence the floor of 1. Fractions are rounded, so 10.5 gives
    // 11.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The font must be sized in pixels, since pixelSize() is -1 for one sized in points. A 20 pixel
// font with a scale of 0.5 is tried at 20, 19 and so on down to 10; if even that is too wide, it
// is returned anyway and the caller must cope with the overflow.
QFont fittedFont(const QFont& font, const QString& text, double width, double minimumScale) {
    const int size = font.pixelSize();
    const int smallest = std::max(1, static_cast<int>(std::floor(size * minimumScale)));
    QFont fitted = font;
    for (int pixels = size; pixels >= smallest; --pixels) {
        fitted.setPixelSize(pixels);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) return fitted;
    }
    fitted.setPixelSize(smallest);
    return fitted;
}

}  // namespace perchlight

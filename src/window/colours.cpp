/*
 * Picks the link colour by computing the contrast of two candidate blues against the given
 * background and keeping the higher one.
 */
#include "colours.h"

#include <cmath>

namespace norvique::colours {

namespace {

// Relative luminance as the accessibility guidelines define it, from sRGB.
double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so argument order does not matter; black and white give 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor link_on(const QColor& background) {
    const QColor dark_blue(Qt::blue);
    const QColor light_blue(0x8A, 0xB4, 0xF8);
    // On white, the dark blue wins with about 8.6 against 2.1; a tie keeps it too.
    return contrast(dark_blue, background) >= contrast(light_blue, background) ? dark_blue
                                                                               : light_blue;
}

} // namespace norvique::colours

#pragma once
// The window's text colours: results black, errors red, the link blue, marks red on
// yellow, each dark or light enough to be read on what is behind it (a contrast of at
// least 4.5:1), whether the desktop's theme is light or dark.

#include <QColor>

namespace norvique::colours {

// The result label is a display of its own, light on every theme, so that black and red
// can be read on it.
inline const QColor display_background(0xFA, 0xFA, 0xF5);
// Its border stands out from the display itself (a theme's text colour may be as light).
inline const QColor display_border(Qt::black);
inline const QColor result(Qt::black);
// A pure red on white or yellow is too light to read (3.5:1 and 3.7:1).
inline const QColor error(0xB0, 0x00, 0x00);
inline const QColor mark_text = error;
inline const QColor mark_background(Qt::yellow);

// The link blue that reads best on `background`: a pure blue on a light window, a light
// blue on a dark one.
QColor link_on(const QColor& background);

} // namespace norvique::colours

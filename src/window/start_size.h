#pragma once
// The window's size when it opens: its usual size where the screen has room for it, else
// the largest that the screen's free area (without panels and the window's frame) holds.

#include <QSize>

namespace norvique {

// `wanted` bounded by `room` in each direction, yet never below `least`, the size the
// window's contents cannot do without (a screen smaller than that cuts the window off).
QSize fitted_start_size(QSize wanted, QSize room, QSize least);

} // namespace norvique

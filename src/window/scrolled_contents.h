#pragma once
// The window's contents in a scroll area: on a screen too small for them (a small screen, a
// large scale factor) the window fits the screen and every control can still be reached,
// by the scroll bars or by moving the focus to it, which brings it into view. Where the
// window has room, there are no scroll bars and the contents fill it as they would alone.

class QWidget;

namespace norvique {

// Fills `window` with a scroll area and returns the widget that holds the contents.
QWidget* scrolled_contents(QWidget& window);

} // namespace norvique

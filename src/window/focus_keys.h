#pragma once
// Ctrl+Tab moves the keyboard focus to the next control and Ctrl+Shift+Tab to the one
// before it, from every control: the way out of the formula field (where Tab types a tab)
// works wherever the user learned it.

#include <QKeyEvent>

namespace norvique {

enum class FocusStep { none, next, previous };

inline FocusStep focus_step(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (event.key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        return FocusStep::next;
    }
    if ((event.key() == Qt::Key_Backtab || event.key() == Qt::Key_Tab) &&
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return FocusStep::previous;
    }
    return FocusStep::none;
}

} // namespace norvique

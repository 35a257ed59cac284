#include "push_button.h"

#include <QPushButton>

namespace norvique {

QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent,
                         const QString& accessible_name, const QString& description) {
    auto* button = new QPushButton(parent);
    // setText would read "&" as a mnemonic; no text here has one, but the window adds no
    // keyboard shortcut of its own.
    button->setText(text);
    button->setObjectName(QLatin1String(object_name));
    // A click leaves the keyboard focus in the formula field, so that what is typed next
    // goes there; Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(accessible_name.isEmpty() ? text : accessible_name);
    if (!description.isEmpty()) {
        // Hovering the button says what it does; screen readers hear the same.
        button->setToolTip(description);
        button->setAccessibleDescription(description);
    }
    return button;
}

} // namespace norvique

#include "push_button.h"

#include <QKeyEvent>
#include <QPushButton>

namespace norvique {

namespace {

// Return and Enter press the focused button, as Space does: there is no default button to
// take them, and a keyboard user expects either key to work.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && plain) {
            if (!event->isAutoRepeat()) {
                click();
            }
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent,
                         const QString& accessible_name, const QString& description) {
    auto* button = new PushButton(parent);
    // setText would read "&" as a mnemonic; no text here has one, but the window adds no
    // keyboard shortcut of its own.
    button->setText(text);
    button->setObjectName(QLatin1String(object_name));
    // A click leaves the keyboard focus where it was (the commands on the formula give it
    // to the field); Tab reaches the button, and Space or Return presses it.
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

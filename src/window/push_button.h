#pragma once
// The window's push buttons: never a default button, no mnemonic, a French accessible name
// that begins with the visible text, and a tooltip that says what they do (`description`,
// also their accessible description). Space, Return and Enter press the focused one.

#include <QString>

class QPushButton;
class QWidget;

namespace norvique {

QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent,
                         const QString& accessible_name = QString(),
                         const QString& description = QString());

} // namespace norvique

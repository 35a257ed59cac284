#pragma once
// The window's keep-above-other-windows attribute.

class QWidget;

namespace norvique {

// Switches the attribute on the native window without recreating it, so the window keeps
// its place and its identity. Creates the native window first when it does not exist yet.
void set_keep_above(QWidget& window, bool on);

bool has_keep_above(const QWidget& window);

} // namespace norvique

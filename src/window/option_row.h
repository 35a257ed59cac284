#pragma once
// The row of the four option check boxes; they show the session's options.

#include <string>

#include <QString>
#include <QWidget>

#include "session_view.h"

class QCheckBox;

namespace norvique {

class OptionRow : public QWidget {
    Q_OBJECT

public:
    explicit OptionRow(QWidget* parent = nullptr);

    QCheckBox* two_decimals_radio;
    QCheckBox* thousand_separator_radio;
    QCheckBox* topmost_checkbutton;
    QCheckBox* log_checkbutton;

    // Each box as its option is, without a signal of change (only the user's clicks are
    // commands). Where the window system lets no window stay above the others, the
    // keep-above box is disabled and its tooltip says why.
    void show_options(const SessionOptions& options, const std::string& keep_above_refusal);

private:
    QString keep_above_description_;
};

} // namespace norvique

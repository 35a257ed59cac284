#pragma once
// The row of the four option check boxes, all checked at start.

#include <QWidget>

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

    // Where the window system lets no window stay above the others: the box is unchecked
    // (its option goes off with it), disabled, and its tooltip says why.
    void refuse_keep_above(const QString& why);
};

} // namespace norvique

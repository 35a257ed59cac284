#pragma once
// The window's labels of one line of plain text. QLabel measures its text three times for
// its two size hints (as a whole, in one line, at its narrowest), which for a line that never
// wraps are one and the same size; this label measures it once per text and font and gives
// the size QLabel gives.

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

namespace norvique {

class TextLabel : public QLabel {
public:
    explicit TextLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    mutable QString measured_text_;
    mutable QFont measured_font_;
    mutable int measured_flags_ = 0;
    mutable int measured_width_ = 0;
    mutable QRect measured_;
    mutable bool measured_valid_ = false;
};

} // namespace norvique

/*
 * Computes one size for both hints and caches it. Texts that need wrapping, an indent, a frame, a
 * pixmap or "&" handling go to QLabel instead.
 */
#include "text_label.h"

#include <QFontMetrics>
#include <QStyle>

namespace norvique {

TextLabel::TextLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    if (!text.isEmpty()) {
        setText(text);
    }
}

QSize TextLabel::minimumSizeHint() const {
    // What QLabel does for a text it may lay out otherwise (see the header).
    if (text().isEmpty() || wordWrap() || indent() > 0 || frameWidth() != 0 || !pixmap().isNull() ||
        text().contains(QLatin1Char('&'))) {
        return QLabel::minimumSizeHint();
    }
    // Applies any pending style first, as it can change the font read below.
    ensurePolished();
    const QString shown = text();
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment()) &
                                       ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    // With a minimum width of 300 and a margin of 5, the text is measured in 290 pixels; without a
    // minimum, in 2000.
    const int width =
        (minimumWidth() > 0 ? minimumWidth() : 2000) - extra - margins.left() - margins.right();
    // Every input of the measurement is part of the key, so a new font or alignment is noticed
    // here without handling change events.
    if (!measured_valid_ || measured_text_ != shown || measured_font_ != font() ||
        measured_flags_ != flags || measured_width_ != width) {
        measured_ = QFontMetrics(font()).boundingRect(0, 0, width, 2000, flags, shown);
        measured_text_ = shown;
        measured_font_ = font();
        measured_flags_ = flags;
        measured_width_ = width;
        measured_valid_ = true;
    }
    const QSize contents(measured_.width() + extra + margins.left() + margins.right(),
                         measured_.height() + extra + margins.top() + margins.bottom());
    return contents.expandedTo(minimumSize());
}

QSize TextLabel::sizeHint() const {
    return minimumSizeHint();
}

} // namespace norvique

#include "result_label.h"

#include "colours.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace norvique {

namespace {

constexpr int kBorder = 2;
constexpr int kPaddingX = 320; // the empty label is as wide as this on each side
constexpr int kPaddingY = 5;

} // namespace

ResultLabel::ResultLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette shades = palette();
    shades.setColor(QPalette::Window, colours::display_background);
    setPalette(shades);
}

QSize ResultLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {2 * (kBorder + kPaddingX), metrics.height() + 2 * (kBorder + kPaddingY)};
}

QSize ResultLabel::minimumSizeHint() const {
    return sizeHint();
}

QColor ResultLabel::text_colour() const {
    return palette().color(QPalette::WindowText);
}

void ResultLabel::set_colour(const QColor& colour, const QString& description) {
    QPalette shades = palette();
    shades.setColor(QPalette::WindowText, colour);
    setPalette(shades);
    setAccessibleDescription(description);
}

void ResultLabel::show_colour(bool is_error) {
    const QColor colour = is_error ? colours::error : colours::result;
    const QString description = is_error ? QStringLiteral("erreur") : QStringLiteral("résultat");
    if (text_colour() != colour || accessibleDescription() != description) {
        set_colour(colour, description);
    }
}

void ResultLabel::show_text(const QString& text) {
    if (text != this->text()) {
        set_text_only(text);
    }
}

void ResultLabel::set_text_only(const QString& text) {
    setText(text);
    // The whole text, in lines a tooltip can show (a 1,000-digit result has no blank).
    constexpr qsizetype kTipLine = 100;
    QString tip;
    for (qsizetype at = 0; at < text.size(); at += kTipLine) {
        if (at > 0) {
            tip += QLatin1Char('\n');
        }
        tip += text.mid(at, kTipLine);
    }
    setToolTip(tip);
}

void ResultLabel::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QApplication::palette().color(QPalette::WindowText));
    // A solid border, kBorder pixels wide, in the usual text colour.
    painter.drawRect(outer.left(), outer.top(), outer.width(), kBorder);
    painter.drawRect(outer.left(), outer.bottom() - kBorder + 1, outer.width(), kBorder);
    painter.drawRect(outer.left(), outer.top(), kBorder, outer.height());
    painter.drawRect(outer.right() - kBorder + 1, outer.top(), kBorder, outer.height());

    // Inside the border, the display's own light background, whatever the theme.
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRect(outer.adjusted(kBorder, kBorder, -kBorder, -kBorder));

    const QRect inner = outer.adjusted(kBorder + 1, kBorder, -kBorder - 1, -kBorder);
    const QFontMetrics metrics(font());
    const QString shown = text();
    // Centred while it fits; a longer text starts at the left and is cut at the right edge.
    const Qt::Alignment alignment = metrics.horizontalAdvance(shown) <= inner.width()
                                        ? Qt::AlignCenter
                                        : (Qt::AlignLeft | Qt::AlignVCenter);
    painter.setClipRect(inner);
    painter.setPen(text_colour());
    painter.setFont(font());
    painter.drawText(inner, static_cast<int>(alignment | Qt::TextSingleLine), shown);
}

} // namespace norvique

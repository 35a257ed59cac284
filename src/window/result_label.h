#pragma once
// The result label: a bordered label of fixed width whose text is centred while it fits and
// cut at the right edge, ending in "…", when it does not; the whole text stays its text
// (copy, tooltip, accessible name). Screen readers see it as a notification that speaks each new
// outcome.

#include <QColor>
#include <QLabel>

namespace norvique {

class ResultLabel : public QLabel {
    Q_OBJECT

public:
    explicit ResultLabel(QWidget* parent = nullptr);

    // An error or a missing formula in red, a result in black.
    void show_colour(bool is_error);
    // A new text that is not empty is announced to screen readers.
    void show_text(const QString& text);

    QColor text_colour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void announce();
    void set_colour(const QColor& colour, const QString& description);
    void set_text_only(const QString& text);
};

} // namespace norvique

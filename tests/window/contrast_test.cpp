// Every text of the window that carries a colour of its own can be read on what is behind
// it (a contrast of at least 4.5:1) on Qt's light palette and on a dark one: measured on
// the window as drawn, not on the colours the code asks for.

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTextCursor>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

constexpr double kReadable = 4.5;
constexpr double kOutline = 3.0;

double luminance(QRgb pixel) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) +
           0.0722 * linear(qBlue(pixel));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour behind a text: the most common pixel of the area.
QRgb background_of(const QImage& area) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            ++counts[area.pixel(x, y)];
        }
    }
    QRgb most = 0;
    int seen = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > seen) {
            most = it.key();
            seen = it.value();
        }
    }
    return most;
}

struct Measure {
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 0;
};

// The text's pixels are its colour blended with the background; the one that differs most
// is the nearest to the text colour, so its contrast is a floor for the text's.
Measure measure(const QImage& area) {
    Measure found;
    found.background = background_of(area);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const double ratio = contrast(area.pixel(x, y), found.background);
            if (ratio > found.ratio) {
                found.ratio = ratio;
                found.text = area.pixel(x, y);
            }
        }
    }
    return found;
}

// A control as drawn, with the background it shows: drawn by itself, since the window may
// show only part of it (the controls sit in a scrolled area where the screen is small).
QImage drawn(QWidget& widget, int inset = 0) {
    return widget.grab(widget.rect().adjusted(inset, inset, -inset, -inset)).toImage();
}

QPalette dark_palette() {
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2A, 0x2A, 0x2A);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, Qt::white);
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

void use_palette(const QString& theme) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(
        theme == QLatin1String("dark") ? dark_palette() : QApplication::style()->standardPalette());
}

QString describe(const char* what, const Measure& m) {
    return QStringLiteral("%1: text %2 on %3, %4:1")
        .arg(QLatin1String(what), QColor(m.text).name(), QColor(m.background).name())
        .arg(m.ratio, 0, 'f', 2);
}

// The hue of a colour in degrees, red at 0.
int hue(QRgb pixel) {
    return QColor(pixel).toHsv().hue();
}

// Red, also where a text's pixel is blended with a yellow behind it.
bool reddish(QRgb pixel) {
    const int h = hue(pixel);
    return (h <= 10 || h >= 350) && QColor(pixel).toHsv().saturation() > 200;
}

// The colour in a text attribute "name:rgb(r,g,b);", or an invalid colour.
QColor attribute_colour(const QString& attributes, const QString& name) {
    for (const QString& entry : attributes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString value = entry.section(QLatin1Char(':'), 1).trimmed();
        if (key == name && value.startsWith(QLatin1String("rgb(")) && value.endsWith(')')) {
            const QStringList parts = value.mid(4, value.size() - 5).split(QLatin1Char(','));
            if (parts.size() == 3) {
                return QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
            }
        }
    }
    return QColor();
}

// The colours the accessibility layer gives for the character at `offset` of the field.
Measure told_mark_colours(QPlainTextEdit* field, int offset) {
    Measure told;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    if (accessible == nullptr || accessible->textInterface() == nullptr) {
        return told;
    }
    int start = 0;
    int end = 0;
    const QString attributes = accessible->textInterface()->attributes(offset, &start, &end);
    const QColor text = attribute_colour(attributes, QStringLiteral("color"));
    const QColor background = attribute_colour(attributes, QStringLiteral("background-color"));
    if (text.isValid() && background.isValid()) {
        told.text = text.rgb();
        told.background = background.rgb();
        told.ratio = contrast(told.text, told.background);
    }
    return told;
}

// Two colours a text's edge blending cannot tell apart from each other.
bool near(QRgb a, QRgb b) {
    constexpr int kBlend = 40;
    return std::abs(qRed(a) - qRed(b)) <= kBlend && std::abs(qGreen(a) - qGreen(b)) <= kBlend &&
           std::abs(qBlue(a) - qBlue(b)) <= kBlend;
}

} // namespace

class ContrastTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() {
        drop_workspace();
        use_palette(QStringLiteral("light"));
    }

    void texts_are_readable_data();
    void texts_are_readable();
    void link_follows_a_theme_change();
};

void ContrastTest::texts_are_readable_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
}

void ContrastTest::texts_are_readable() {
    QFETCH(QString, theme);
    use_palette(theme);
    Window& w = open();
    // The label inside its border.
    const auto label_area = [&] { return drawn(*w.label(), 4); };

    w.evaluate(QStringLiteral("12345679*8"));
    QVERIFY(w.label_text().startsWith(QStringLiteral("Résultat : 98 765 432")));
    const Measure result = measure(label_area());
    QVERIFY2(result.ratio >= kReadable, qPrintable(describe("result", result)));
    QVERIFY2(qGray(result.text) < 40, qPrintable(describe("result not black", result)));
    // The box around the display: its border against the display inside it, at the
    // contrast a control's outline needs.
    const QImage box = w.label()->grab().toImage();
    const int row = box.height() / 2;
    Measure border;
    border.text = box.pixel(0, row);
    border.background = box.pixel(3, row);
    border.ratio = contrast(border.text, border.background);
    QVERIFY2(border.ratio >= kOutline, qPrintable(describe("border", border)));

    w.evaluate(QStringLiteral("(1+2"));
    QVERIFY(w.label_text().startsWith(QStringLiteral("Erreur")));
    const Measure error = measure(label_area());
    QVERIFY2(error.ratio >= kReadable, qPrintable(describe("error", error)));
    QVERIFY2(reddish(error.text), qPrintable(describe("error not red", error)));

    // The mark on the unclosed parenthesis, in the field as drawn.
    QCOMPARE(w.marks(), QList<int>({0}));
    QTextCursor first(w.field()->document());
    first.setPosition(1);
    const QRect before = w.field()->cursorRect(first);
    first.setPosition(0);
    const QRect mark_rect = w.field()->cursorRect(first).united(before).adjusted(1, 0, -1, 0);
    const Measure mark = measure(w.field()->viewport()->grab(mark_rect).toImage());
    QVERIFY2(mark.ratio >= kReadable, qPrintable(describe("mark", mark)));
    QVERIFY2(hue(mark.background) == 60, qPrintable(describe("mark not on yellow", mark)));
    QVERIFY2(reddish(mark.text), qPrintable(describe("mark not red", mark)));
    // What screen readers and checkers are told of the mark: the colours drawn.
    const Measure told = told_mark_colours(w.field(), 0);
    QVERIFY2(told.ratio >= kReadable, qPrintable(describe("mark as told", told)));
    QCOMPARE(QColor(told.background), QColor(mark.background));
    QVERIFY2(near(told.text, mark.text),
             qPrintable(describe("mark as told", told) +
                        QStringLiteral(" drawn %1").arg(QColor(mark.text).name())));

    const Measure link = measure(drawn(*w.link()));
    QVERIFY2(link.ratio >= kReadable, qPrintable(describe("link", link)));
    QVERIFY2(hue(link.text) >= 200 && hue(link.text) <= 245,
             qPrintable(describe("link not blue", link)));
}

void ContrastTest::link_follows_a_theme_change() {
    Window& w = open();
    use_palette(QStringLiteral("dark"));
    QCoreApplication::processEvents();
    const Measure link = measure(drawn(*w.link()));
    QCOMPARE(QColor(link.background), QColor(0x35, 0x35, 0x35));
    QVERIFY2(link.ratio >= kReadable, qPrintable(describe("link", link)));
}

NORVIQUE_WINDOW_TEST_MAIN(ContrastTest)
#include "contrast_test.moc"

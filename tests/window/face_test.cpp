// How the window presents itself: the program's icon, a tooltip on every control that
// says what it does, the definition line behind each entry of the lists, and a result too
// long for its box.

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSet>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

class FaceTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void window_shows_the_menu_icon();
    void every_control_says_what_it_does();
    void list_entries_show_their_definition_line();
    void a_long_result_ends_in_an_ellipsis();
};

namespace {

QImage drawn(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void FaceTest::window_shows_the_menu_icon() {
    Window& w = open();
    const QIcon icon = w.root().windowIcon();
    const QImage shown = drawn(icon, 64);
    // Nothing drawn at all when the drawings are missing from the program.
    QVERIFY2(!shown.isNull(), "the window icon cannot be drawn");
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            opaque += qAlpha(shown.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    QVERIFY2(opaque > shown.width() * shown.height() / 4, "the window icon is nearly empty");
    // The window manager gets each size Qt would draw the scalable icon at for it, and
    // each is the drawing of the menu entry's icon file at that size; 16 pixels, the small
    // icon's own drawing.
    const QIcon menu_icon(QStringLiteral(NORVIQUE_TEST_ICON_FILE));
    QCOMPARE(icon.availableSizes(),
             (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(64, 64), QSize(128, 128)}));
    for (const int size : {32, 64, 128}) {
        QCOMPARE(drawn(icon, size), drawn(menu_icon, size));
    }
    const QImage small = drawn(icon, 16);
    QCOMPARE(small, drawn(QIcon(QStringLiteral(NORVIQUE_TEST_SMALL_ICON_FILE)), 16));
    // Sharp: every pixel is one of the drawing's own colours, none a blend of two, as a
    // large drawing scaled down would give.
    const QSet<QRgb> palette{qRgb(0x2f, 0x5a, 0x8a), qRgb(0xe8, 0xf1, 0xdc), qRgb(0x1d, 0x2b, 0x1a),
                             qRgb(0xf4, 0xf6, 0xf9), qRgb(0xf2, 0xa9, 0x3b)};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb pixel = small.pixel(x, y);
            QVERIFY2(qAlpha(pixel) == 0 || palette.contains(pixel | 0xff000000u),
                     qPrintable(QStringLiteral("a blended pixel at %1,%2").arg(x).arg(y)));
        }
    }
}

void FaceTest::every_control_says_what_it_does() {
    Window& w = open();
    const QList<QAbstractButton*> controls = w.root().findChildren<QAbstractButton*>();
    QCOMPARE(controls.size(), 8 + 11 + 4); // the button rows, the memory column, the options
    QSet<QString> tips;
    for (const QAbstractButton* control : controls) {
        const QString tip = control->toolTip();
        const QString name = control->objectName();
        QVERIFY2(!tip.isEmpty(), qPrintable(name));
        QVERIFY2(tip != control->text(), qPrintable(name)); // says more than the button
        QVERIFY2(tip.size() <= 60, qPrintable(name + QStringLiteral(": ") + tip)); // short
        tips.insert(tip);
    }
    QCOMPARE(tips.size(), controls.size()); // each its own
    QVERIFY2(w.button("reuse_button")->toolTip().contains(QStringLiteral("entre parenthèses")),
             qPrintable(w.button("reuse_button")->toolTip()));
}

void FaceTest::list_entries_show_their_definition_line() {
    files->write(QStringLiteral("VARIABLES.TXT"), default_definitions() + "  Remise = 0,1  \n");
    Window& w = open();
    const auto tips = [&](const char* name) {
        QStringList out;
        const QComboBox* list = w.list(name);
        for (int i = 0; i < list->count(); ++i) {
            out << list->itemData(i, Qt::ToolTipRole).toString();
        }
        return out;
    };
    QCOMPARE(tips("function_combobox"),
             (QStringList{QStringLiteral("Calcul_TTC[Base;Taux]=Base*(1+Taux)"),
                          QStringLiteral("FonctionA[x]=x^2"),
                          QStringLiteral("FonctionB[y]=FonctionA[y]+10")}));
    QCOMPARE(tips("variable_combobox"),
             (QStringList{QStringLiteral("TxTVA_TN=20%"), QStringLiteral("TxTVA_TR=TxTVA_TN/2"),
                          QStringLiteral("Remise = 0,1")}));
    // The closed list: the line of the entry it shows, also after a choice.
    QCOMPARE(w.list("function_combobox")->toolTip(),
             QStringLiteral("Calcul_TTC[Base;Taux]=Base*(1+Taux)"));
    w.choose("variable_combobox", 2);
    QCOMPARE(w.list("variable_combobox")->toolTip(), QStringLiteral("Remise = 0,1"));

    // After the editor, the lines of the file as it is then.
    files->editor_writes("F[x]=x*2\n");
    w.click("edit_button");
    QCOMPARE(tips("function_combobox"), QStringList{QStringLiteral("F[x]=x*2")});
    QCOMPARE(w.list("function_combobox")->toolTip(), QStringLiteral("F[x]=x*2"));
    QCOMPARE(tips("variable_combobox"), QStringList());
    QCOMPARE(w.list("variable_combobox")->toolTip(), QString());
}

namespace {

// The text pixels of a label as drawn: darker than the display behind them.
struct Ink {
    int top = -1;
    int bottom = -1;
    int right = -1;
};

bool dark(QRgb pixel) {
    return qGray(pixel) < 128;
}

// Inside the border, `margin` pixels in.
Ink ink_of(const QImage& label, int margin) {
    Ink ink;
    for (int y = margin; y < label.height() - margin; ++y) {
        for (int x = margin; x < label.width() - margin; ++x) {
            if (dark(label.pixel(x, y))) {
                ink.top = ink.top < 0 ? y : std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

} // namespace

// The whole text stays the label's (copy, tooltip, screen readers); what is drawn ends in
// "…", whose dots sit low, where a digit cut at the edge would reach up.
void FaceTest::a_long_result_ends_in_an_ellipsis() {
    Window& w = open();
    w.box("two_decimals_radio")->setChecked(false);
    w.box("thousand_separator_radio")->setChecked(false);
    w.evaluate(QStringLiteral("2^500"));
    QVERIFY(w.label_text().startsWith(QStringLiteral("Résultat : 3273390607896141870013189696")));
    QVERIFY(w.label_text().endsWith(QStringLiteral("9376")));
    const QImage label = w.label()->grab().toImage();
    const Ink ink = ink_of(label, 4);
    QVERIFY(ink.right > 0 && ink.bottom > ink.top);
    const int dots = QFontMetrics(w.label()->font()).horizontalAdvance(QChar(0x2026));
    const int middle = (ink.top + ink.bottom) / 2;
    for (int x = ink.right - dots / 2; x <= ink.right; ++x) {
        for (int y = ink.top; y <= middle; ++y) {
            QVERIFY2(!dark(label.pixel(x, y)),
                     qPrintable(QStringLiteral("ink at %1,%2 above the dots").arg(x).arg(y)));
        }
    }
    w.click("copy_button");
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("9376")));
}

NORVIQUE_WINDOW_TEST_MAIN(FaceTest)
#include "face_test.moc"

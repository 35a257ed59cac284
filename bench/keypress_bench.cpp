// A key press at the end of a long formula: the real window's formula field against a bare
// QPlainTextEdit with the same settings (wrap anywhere, same size, same font), on Qt's
// offscreen platform. Each timed press types one character and lets every event it caused
// run, the repaint included; an untimed Backspace puts the text back, so every press meets
// the same text. The two fields take turns, one press each, so that drift in the machine
// falls on both alike. A second series measures the window with error marks on the text
// (the formula evaluated with an unmatched parenthesis first).
//
//   norvique_keypress_bench [ROUNDS]      (ROUNDS defaults to 60)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Types one character at the end of `field` and runs what it set off; gives milliseconds.
double timed_press(QPlainTextEdit& field) {
    const Clock::time_point start = Clock::now();
    QTest::keyClick(&field, Qt::Key_1);
    QApplication::processEvents();
    const Clock::time_point end = Clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void untimed_backspace(QPlainTextEdit& field) {
    QTest::keyClick(&field, Qt::Key_Backspace);
    QApplication::processEvents();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "1+1+...+1", `characters` long (odd lengths end on a digit).
QString long_formula(int characters) {
    QString text;
    text.reserve(characters);
    for (int i = 0; i < characters; ++i) {
        text.append(i % 2 == 0 ? QLatin1Char('1') : QLatin1Char('+'));
    }
    return text;
}

void put_text(QPlainTextEdit& field, const QString& text) {
    field.setPlainText(text);
    field.moveCursor(QTextCursor::End);
    field.setFocus();
    QApplication::processEvents();
}

struct Pair {
    double window_ms;
    double bare_ms;
};

// The press must type into the field, and the Backspace take it out again.
bool types_and_restores(QPlainTextEdit& field) {
    const int before = field.document()->characterCount();
    timed_press(field);
    const bool typed = field.document()->characterCount() == before + 1;
    untimed_backspace(field);
    return typed && field.document()->characterCount() == before;
}

Pair measure(QPlainTextEdit& window_field, QPlainTextEdit& bare, int rounds) {
    if (!types_and_restores(window_field) || !types_and_restores(bare)) {
        std::fprintf(stderr, "a key press did not reach the field\n");
        std::exit(1);
    }
    // A few presses first: the layout of the whole text is built on the first one.
    for (int i = 0; i < 3; ++i) {
        timed_press(window_field);
        untimed_backspace(window_field);
        timed_press(bare);
        untimed_backspace(bare);
    }
    std::vector<double> window_times;
    std::vector<double> bare_times;
    for (int i = 0; i < rounds; ++i) {
        window_times.push_back(timed_press(window_field));
        untimed_backspace(window_field);
        bare_times.push_back(timed_press(bare));
        untimed_backspace(bare);
    }
    return {median(window_times), median(bare_times)};
}

void print_row(const char* what, int characters, const Pair& pair) {
    std::printf("%-28s %8d %12.3f %12.3f %8.2fx\n", what, characters, pair.window_ms, pair.bare_ms,
                pair.window_ms / pair.bare_ms);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    QApplication application(argc, argv);

    // The window reads and writes its files in the working folder: a scratch one.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }

    norvique::MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never exposed\n");
        return 1;
    }
    auto* field = window.findChild<QPlainTextEdit*>(QStringLiteral("text_input"));
    auto* evaluate = window.findChild<QPushButton*>(QStringLiteral("eval_button"));
    if (field == nullptr || evaluate == nullptr) {
        std::fprintf(stderr, "no formula field or no \"Evaluer\" button\n");
        return 1;
    }

    QPlainTextEdit bare;
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare.setWordWrapMode(QTextOption::WrapAnywhere);
    bare.setFont(field->font());
    bare.setFixedSize(field->size());
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare)) {
        std::fprintf(stderr, "the bare field was never exposed\n");
        return 1;
    }

    std::printf("key press at the end of the formula, median of %d rounds (ms)\n", rounds);
    std::printf("%-28s %8s %12s %12s %9s\n", "", "chars", "window", "bare", "ratio");
    const int sizes[] = {10'000, 50'000, 100'000};
    for (int characters : sizes) {
        const QString text = long_formula(characters);
        put_text(bare, text);
        put_text(*field, text);
        print_row("window field", characters, measure(*field, bare, rounds));
    }
    for (int characters : sizes) {
        // An opening parenthesis never closed: the evaluation marks it.
        const QString text = QLatin1Char('(') + long_formula(characters - 1);
        put_text(bare, text);
        put_text(*field, text);
        evaluate->click();
        field->moveCursor(QTextCursor::End);
        field->setFocus();
        QApplication::processEvents();
        if (field->extraSelections().isEmpty()) {
            std::fprintf(stderr, "the evaluation left no mark on the text\n");
            return 1;
        }
        print_row("window field, error marks", characters, measure(*field, bare, rounds));
    }
    std::printf("target: window / bare at most 1.20x at 100000 characters\n");
    return 0;
}

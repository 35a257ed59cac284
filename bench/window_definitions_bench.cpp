// "Evaluer" in the real window beside a definitions file of 1k, 10k and 100k lines (chained
// variables or functions only), against the same beside the default file, on Qt's offscreen
// platform. Each window starts in a scratch folder of its own holding the file, with the
// default options (the journal on: each evaluation appends to it, as a user's does), and
// the file stays unchanged while it is measured.
//
// One evaluation: an untimed End key in the formula field (a key press clears the label),
// then, timed, a mouse click on the button whose text is "Evaluer" and every event it set
// off, until the result label shows the result of "1+2" and has been painted again. The first
// evaluation of each window, which may read the file, is timed apart. The windows take
// turns in blocks, each block in another order, so that drift in the machine falls on all.
// Every file must give the label that the default file gives.
//
//   norvique_window_bench [EVALUATIONS [BLOCKS]]   (defaults: 40 evaluations, 3 blocks)
//
// Printed: the median per "Evaluer" and its ratio to the default file's, the median of the
// first evaluations, and, where the processor's counter can be read, the median of the
// user-space instructions of this thread per "Evaluer" and their ratio (figures that the
// load of a shared machine does not move). Target: at most 2 ms per "Evaluer" at 100k lines.

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "definitions_files.h"
#include "main_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using norvique::bench::ScratchFolder;

// What is measured beside one file.
struct Subject {
    Subject(std::string_view shown_name, const std::string& content)
        : name(shown_name), lines(std::count(content.begin(), content.end(), '\n')),
          folder(std::make_unique<ScratchFolder>()) {
        folder->write_definitions(content);
    }

    std::string name;
    long lines = 0;
    std::unique_ptr<ScratchFolder> folder;
    std::vector<double> evaluations_ms;
    std::vector<double> first_ms;
    std::vector<double> evaluations_instructions;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The user-space instructions of this thread, counted by the processor: figures that the
// load of a shared machine does not move. Absent where the counter cannot be read.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.size = sizeof(attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool available() const { return fd_ >= 0; }
    double now() const {
        std::uint64_t count = 0;
        if (fd_ < 0 || ::read(fd_, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count))) {
            return 0;
        }
        return static_cast<double>(count);
    }

private:
    int fd_ = -1;
};

const InstructionCounter& instruction_counter() {
    static const InstructionCounter counter;
    return counter;
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints() const { return paints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int paints_ = 0;
};

// The parts of a window that the evaluation goes through, found as a user would see them.
struct WindowParts {
    QPlainTextEdit* field = nullptr;
    QPushButton* evaluate = nullptr;
    QLabel* label = nullptr;
    PaintCounter* label_paints = nullptr;
};

WindowParts parts_of(norvique::MainWindow& window) {
    WindowParts parts;
    parts.field = window.findChild<QPlainTextEdit*>(QStringLiteral("text_input"));
    parts.label = window.findChild<QLabel*>(QStringLiteral("result_label"));
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Evaluer")) {
            parts.evaluate = button;
        }
    }
    if (parts.field == nullptr || parts.evaluate == nullptr || parts.label == nullptr) {
        fail("no formula field, no \"Evaluer\" button or no result label");
    }
    if (parts.evaluate->objectName() != QLatin1String("eval_button")) {
        fail("the button named \"Evaluer\" is not the evaluation button");
    }
    parts.label_paints = new PaintCounter(parts.label);
    return parts;
}

struct EvaluationCost {
    double ms = 0;
    double instructions = 0;
};

// One evaluation of the field's formula, from the click to the label showing `expected`,
// painted again.
EvaluationCost timed_evaluation(const WindowParts& parts, const QString& expected) {
    QTest::keyClick(parts.field, Qt::Key_End);
    QApplication::processEvents();
    if (!parts.label->text().isEmpty()) {
        fail("a key press in the field left the label as it was");
    }
    const int paints_before = parts.label_paints->paints();
    const double instructions_before = instruction_counter().now();
    const Clock::time_point start = Clock::now();
    const Clock::time_point give_up = start + std::chrono::seconds(30);
    QTest::mouseClick(parts.evaluate, Qt::LeftButton);
    while (parts.label->text() != expected) {
        if (Clock::now() > give_up) {
            fail("the label shows \"" + parts.label->text().toStdString() + "\", not \"" +
                 expected.toStdString() + "\"");
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The text is there; the evaluation ends when it has been painted.
    QApplication::processEvents();
    while (parts.label_paints->paints() == paints_before) {
        if (Clock::now() > give_up) {
            fail("the label was never repainted after the evaluation");
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const Clock::time_point end = Clock::now();
    const double instructions = instruction_counter().now() - instructions_before;
    return {std::chrono::duration<double, std::milli>(end - start).count(), instructions};
}

// The label "1+2" gives beside the default file, from a window of its own.
QString expected_label(ScratchFolder& folder) {
    QDir::setCurrent(QString::fromStdString(folder.path().string()));
    norvique::MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        fail("the window was never exposed");
    }
    const WindowParts parts = parts_of(window);
    parts.field->setPlainText(QStringLiteral("1+2"));
    QTest::mouseClick(parts.evaluate, Qt::LeftButton);
    QApplication::processEvents();
    const QString label = parts.label->text();
    if (!label.startsWith(QStringLiteral("Résultat : "))) {
        fail("beside the default file, \"1+2\" gives \"" + label.toStdString() + "\"");
    }
    return label;
}

// A window in the subject's folder, its first evaluation, then `evaluations` more.
void measure_block(Subject& subject, int evaluations, const QString& expected) {
    QDir::setCurrent(QString::fromStdString(subject.folder->path().string()));
    norvique::MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        fail("the window was never exposed");
    }
    const WindowParts parts = parts_of(window);
    parts.field->setPlainText(QStringLiteral("1+2"));
    parts.field->setFocus();
    QApplication::processEvents();
    subject.first_ms.push_back(timed_evaluation(parts, expected).ms);
    for (int i = 0; i < evaluations; ++i) {
        const EvaluationCost cost = timed_evaluation(parts, expected);
        subject.evaluations_ms.push_back(cost.ms);
        subject.evaluations_instructions.push_back(cost.instructions);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int evaluations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int blocks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QApplication application(argc, argv);

    std::vector<Subject> subjects;
    subjects.emplace_back("default file", norvique::bench::default_file());
    for (const norvique::bench::FileShape shape : {norvique::bench::FileShape::chained_variables,
                                                   norvique::bench::FileShape::functions_only}) {
        for (const long lines : norvique::bench::kSeriesLines) {
            subjects.emplace_back(norvique::bench::shape_name(shape),
                                  norvique::bench::definitions_of(shape, lines));
        }
    }
    const QString expected = expected_label(*subjects.front().folder);

    for (int block = 0; block < blocks; ++block) {
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            // Each block starts with another subject, and every other block runs backwards.
            const std::size_t turn = (k + static_cast<std::size_t>(block)) % subjects.size();
            const std::size_t index = block % 2 == 0 ? turn : subjects.size() - 1 - turn;
            measure_block(subjects[index], evaluations, expected);
        }
    }
    QDir::setCurrent(QDir::tempPath());

    std::printf("\"Evaluer\" on \"1+2\", median of %d evaluations in %d windows per file (ms)\n",
                evaluations * blocks, blocks);
    const bool counted = instruction_counter().available();
    std::printf("%-20s %8s %12s %9s %14s", "definitions", "lines", "Evaluer", "ratio",
                "first Evaluer");
    std::printf(counted ? " %14s %9s\n" : "\n", "instructions", "ratio");
    const double anchor = median(subjects.front().evaluations_ms);
    const double anchor_instructions = median(subjects.front().evaluations_instructions);
    for (const Subject& subject : subjects) {
        const double ms = median(subject.evaluations_ms);
        std::printf("%-20s %8ld %12.3f %8.2fx %14.3f", subject.name.c_str(), subject.lines, ms,
                    ms / anchor, median(subject.first_ms));
        if (counted) {
            const double instructions = median(subject.evaluations_instructions);
            std::printf(" %14.0f %8.2fx", instructions, instructions / anchor_instructions);
        }
        std::printf("\n");
    }
    std::printf("target: at most 2 ms per \"Evaluer\" at 100000 lines\n");
    return 0;
}

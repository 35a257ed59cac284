// The command-line evaluator keeps its definitions between formulas and looks for changes
// of the file only after input was taken or output written: a change made between two
// pieces of input, or after a piece of output, is seen by the formulas that follow.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eval_cli.h"
#include "temp_folder.h"

namespace norvique {
namespace {

// Hands out one line per underflow, running `before_line(k)` before line k (from the
// second on). With `announced`, it tells that the next line is already there, as a pipe
// with more waiting does: the evaluator then reads on without writing its output first.
class LineByLineInput : public std::streambuf {
public:
    LineByLineInput(std::vector<std::string> lines, bool announced,
                    std::function<void(std::size_t)> before_line)
        : lines_(std::move(lines)), announced_(announced), before_line_(std::move(before_line)) {}

protected:
    std::streamsize showmanyc() override {
        if (next_ == lines_.size()) {
            return -1;
        }
        return announced_ ? static_cast<std::streamsize>(lines_[next_].size()) : 0;
    }

    int_type underflow() override {
        if (gptr() != egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (next_ == lines_.size()) {
            return traits_type::eof();
        }
        if (next_ > 0) {
            before_line_(next_);
        }
        std::string& line = lines_[next_++];
        setg(line.data(), line.data(), line.data() + line.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::vector<std::string> lines_;
    bool announced_;
    std::function<void(std::size_t)> before_line_;
    std::size_t next_ = 0;
};

// Collects the output, running `on_flush(text so far)` at each flush.
class FlushWatchedOutput : public std::stringbuf {
public:
    explicit FlushWatchedOutput(std::function<void(const std::string&)> on_flush)
        : on_flush_(std::move(on_flush)) {}

protected:
    int sync() override {
        on_flush_(str());
        return 0;
    }

private:
    std::function<void(const std::string&)> on_flush_;
};

class EvalCliDefinitions : public TempFolderTest {
protected:
    std::filesystem::path definitions() const { return file("VARIABLES.TXT"); }

    int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
        std::ostringstream err;
        const int status = run_eval_program(args, in, out, err, definitions());
        EXPECT_EQ(err.str(), "");
        return status;
    }
};

TEST_F(EvalCliDefinitions, AChangeBetweenInputLinesIsSeenByTheNextFormula) {
    struct InputCase {
        const char* name;
        bool announced;
    };
    const InputCase cases[] = {
        {"each line waited for", false},
        {"the next line already waiting", true},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(definitions(), "X=1\n");
        // The last formula is of plain arithmetic, which a file that does not load fails too.
        LineByLineInput lines(
            {"X\n", "X*10\n", "X*100\n", "1+1\n", "1+1\n"}, c.announced, [&](std::size_t k) {
                write(definitions(), k < 4 ? "X=" + std::to_string(k + 1) + "\n" : "X==1\n");
            });
        std::istream in(&lines);
        std::ostringstream out;
        EXPECT_EQ(run({}, in, out), 1);
        EXPECT_EQ(out.str(), "Résultat : 1.0\nRésultat : 20.0\nRésultat : 300.0\nRésultat : 2.0\n"
                             "Erreur : VARIABLES.TXT, ligne 1 : plus d'un signe « = »\n");
    }
}

TEST_F(EvalCliDefinitions, AChangeAfterOutputIsSeenByTheFormulasThatFollow) {
    // Formulas given as arguments, enough for the output to go out in more than one block;
    // the file changes as soon as the first block is written.
    write(definitions(), "X=1\n");
    const std::vector<std::string> args(100000, "X");
    std::size_t first_block = 0;
    FlushWatchedOutput collected([&](const std::string& so_far) {
        if (first_block == 0) {
            first_block = so_far.size();
            write(definitions(), "X=2\n");
        }
    });
    std::ostream out(&collected);
    std::istringstream no_input;
    EXPECT_EQ(run(args, no_input, out), 0);

    const std::string text = collected.str();
    ASSERT_GT(first_block, 0U);
    ASSERT_LT(first_block, text.size()) << "the output must come in more than one block";
    const auto all_lines_are = [](std::string_view part, std::string_view line) {
        for (; !part.empty(); part.remove_prefix(line.size())) {
            if (part.substr(0, line.size()) != line) {
                return false;
            }
        }
        return true;
    };
    const std::string_view whole(text);
    EXPECT_TRUE(all_lines_are(whole.substr(0, first_block), "Résultat : 1.0\n"));
    EXPECT_TRUE(all_lines_are(whole.substr(first_block), "Résultat : 2.0\n"));
}

} // namespace
} // namespace norvique

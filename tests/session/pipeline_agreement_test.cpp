// The pipeline's plain way against its general way: for a formula the plain way computes,
// the outcome it makes (kind, value, the formula the journal writes) and what is shown of
// it (label, kind shown, clipboard) must be those of the general way, under every
// combination of the display options. And what a writer of lines is given against what
// the window is given.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "definitions_file.h"
#include "evaluation_pipeline_general_way.h"
#include "plain_arithmetic.h"
#include "temp_folder.h"

namespace norvique {
namespace {

using PipelinePlainWay = TempFolderTest;

TEST_F(PipelinePlainWay, PresentsWhatTheGeneralWayPresents) {
    write(file("VARIABLES.TXT"), default_definitions_content() + "Remise=0,1\n");
    const LoadedDefinitions loaded = load_variables_and_functions(file("VARIABLES.TXT"));
    ASSERT_TRUE(loaded.ok());
    const ResolvedDefinitions resolved(loaded);
    ASSERT_TRUE(resolved.leave_plain_arithmetic());
    const DefinitionsSource source(
        [&resolved]() -> const ResolvedDefinitions& { return resolved; });

    std::vector<std::string> formulas = {
        "2+3",
        "2/3",
        "1234,5",
        "-0,001",
        "10^16",
        "0.1+0.2",
        "1,5*2,5",
        "7\\2",
        "-7\\2",
        "2^-1",
        "-2^2",
        "(-2)^2",
        "0^0",
        "2^0,5",
        "10^400",
        "-10^400",
        "2^2000",
        "1/0",
        "1/0,0",
        "(1+2",
        "1)",
        "1 + 2",
        "05",
        ",5",
        "1,",
        "1234567,891",
        "999999999999*999999999999",
        "123456789012345678901234567890",
        "((96,565+179,656)/(781,515+40)-39,7)/50",
        "Calcul_TTC[100;TxTVA_TN]",
        "Calcul_TTC[1000; 0,2]*Remise",
        "FonctionA[2]+FonctionA[2,5]",
        "FonctionA[2^3]/TxTVA_TR",
    };
    std::mt19937_64 random(20261221);
    const std::vector<std::string> pieces = {
        "0", "7", "12", "05", "1,5", "0,25", ",5", "3.",   "999999999", "+",    "-",
        "*", "/", "^",  "\\", " ",   "(",    ")",  "2^64", "10^20",     "3^300"};
    for (int i = 0; i < 5000; ++i) {
        std::string formula = pieces[random() % 9];
        const auto count = random() % 9;
        for (std::uint64_t k = 0; k < count; ++k) {
            formula += pieces[random() % pieces.size()];
        }
        formulas.push_back(formula);
    }

    int plain_taken = 0;
    for (const std::string& formula : formulas) {
        if (!evaluate_plain_arithmetic(formula, resolved)) {
            continue; // both calls would go the general way
        }
        ++plain_taken;
        for (const bool two_decimals : {true, false}) {
            for (const bool separator : {true, false}) {
                SCOPED_TRACE(formula + (two_decimals ? " / two decimals" : "") +
                             (separator ? " / separator" : ""));
                const DisplayOptions options{two_decimals, separator};
                const PresentedOutcome plain = present_evaluation(formula, source, options);
                const PresentedOutcome general =
                    present_general_evaluation(formula, source, options);
                ASSERT_EQ(plain.outcome.kind, general.outcome.kind);
                ASSERT_EQ(plain.outcome.value, general.outcome.value);
                ASSERT_EQ(plain.outcome.formula, general.outcome.formula);
                ASSERT_EQ(plain.outcome.message, general.outcome.message);
                ASSERT_EQ(plain.shown_kind, general.shown_kind);
                ASSERT_EQ(plain.error_kind, general.error_kind);
                ASSERT_EQ(plain.label_text(), general.label_text());
                ASSERT_EQ(plain.clipboard(), general.clipboard());
            }
        }
    }
    EXPECT_GT(plain_taken, 1000); // the plain way was taken often enough to tell
}

// What write_presented_evaluation tells its sink, gathered.
class ShownRecord final : public PresentedOutcomeSink {
public:
    explicit ShownRecord(bool results_are_label_lines = false)
        : PresentedOutcomeSink(results_are_label_lines) {}
    void presented(const ShownOutcome& shown) override {
        ++calls;
        last = shown;
        // A value is told one way.
        ASSERT_LE(int{shown.value != nullptr} + int{shown.word.has_value()} +
                      int{shown.real.has_value()} + int{shown.wide.has_value()},
                  1);
        value = shown.word   ? std::optional<Number>(Number::integer(*shown.word))
                : shown.real ? std::optional<Number>(Number::real(*shown.real))
                : shown.wide
                    ? std::optional<Number>(Number::integer(arithmetic::wide_integer(*shown.wide)))
                : shown.value ? std::optional<Number>(*shown.value)
                              : std::nullopt;
    }

    int calls = 0;
    ShownOutcome last;
    std::optional<Number> value; // copied, as the sink's view ends with the call
};

// A writer of lines is given in place what the window is given: the same label, kind
// shown, error kind, value and clipboard, whichever way found the outcome, after the text
// already written, which stays as it was; a sink whose results are their label lines gets
// the same label and its line end.
TEST_F(PipelinePlainWay, WritesInPlaceWhatItPresents) {
    write(file("VARIABLES.TXT"), default_definitions_content() + "Remise=0,1\n");
    const LoadedDefinitions loaded = load_variables_and_functions(file("VARIABLES.TXT"));
    ASSERT_TRUE(loaded.ok());
    const ResolvedDefinitions resolved(loaded);
    const DefinitionsSource source(
        [&resolved]() -> const ResolvedDefinitions& { return resolved; });

    const std::string formulas[] = {
        "1234,5*2", // the plain way
        "12*3-5",   // a machine integer
        "-9223372036854775807-1",
        "9007199254740993*1000", // beyond the integers a double holds
        "2/3",                   //
        "10^400",                // the plain way's value, whose display may fail
        "2^2000",                //
        "123456789012345678901234567890",
        "1000*Remise",               // a name: the general way
        "Calcul_TTC[1000;TxTVA_TN]", // a call
        "50%*3",                     // a percent
        "1/0",                       // left by the plain way to the general one
        "(1+2",                      //
        "7% 2",                      //
        "FonctionC[1]",              // failures with a kind
        "10^400*Remise",             //
        "",                          // no formula
        "1+\xff",                    // not UTF-8
        "Remise\n+1",                // a line break in the message
    };
    for (const std::string& formula : formulas) {
        for (const bool two_decimals : {true, false}) {
            for (const bool separator : {true, false}) {
                SCOPED_TRACE(formula + (two_decimals ? " / two decimals" : "") +
                             (separator ? " / separator" : ""));
                const DisplayOptions options{two_decimals, separator};
                const PresentedOutcome presented = present_evaluation(formula, source, options);
                const std::string before = "lines so far\n";
                // A sink whose results are their label lines is told the rest only.
                {
                    std::string out = before;
                    ShownRecord lines(/*results_are_label_lines=*/true);
                    write_presented_evaluation(formula, source, options, out, lines);
                    if (lines.calls == 0) {
                        EXPECT_TRUE(presented.is_result());
                        EXPECT_EQ(out, before + presented.label_text() + "\n");
                    } else {
                        ASSERT_EQ(lines.calls, 1);
                        EXPECT_EQ(out, before + presented.label_text());
                        EXPECT_EQ(lines.last.shown_kind, presented.shown_kind);
                    }
                }
                std::string out = before;
                ShownRecord shown;
                write_presented_evaluation(formula, source, options, out, shown);
                ASSERT_EQ(shown.calls, 1);
                ASSERT_EQ(shown.last.label_start, before.size());
                EXPECT_EQ(out.substr(0, before.size()), before);
                const std::string label = out.substr(before.size());
                EXPECT_EQ(label, presented.label_text());
                EXPECT_EQ(shown.last.shown_kind, presented.shown_kind);
                EXPECT_EQ(shown.last.error_kind, presented.error_kind);
                EXPECT_EQ(shown.value,
                          presented.is_result() ? presented.outcome.value : std::nullopt);
                EXPECT_EQ(shown.last.clipboard(label), presented.clipboard());
            }
        }
    }
}

} // namespace
} // namespace norvique

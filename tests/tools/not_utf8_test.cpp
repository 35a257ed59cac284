// A text that is not UTF-8 gets one message wherever it is evaluated: norvique-eval's
// line, the window's label after "Evaluer" and after a field command, and the engine's
// own outcome when it is handed such a text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "eval_cli.h"
#include "evaluation.h"
#include "session_driver.h"
#include "work_budget.h"

namespace norvique {
namespace {

class NotUtf8 : public SessionTest {};

TEST_F(NotUtf8, EveryWayOfEvaluatingShowsTheSameMessage) {
    const std::vector<std::string> texts = {
        "\xff",
        "1+\xc3", // a character cut short
        "2*\x80"
        "3",                                         // a lone continuation byte
        "\xed\xa0\x80+1",                            // a surrogate
        "  \xc0\xaf  ",                              // an overlong slash between blanks
        std::string(kMaxFormulaBytes, '1') + "\xff", // too long as well
    };
    SessionDriver& driver = start();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size() > 40 ? text.substr(0, 40) + "..." : text);
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(run_eval_program({"--", text}, in, out, err, file("VARIABLES.TXT")),
                  kEvalExitSomeMessage);
        const std::string line = out.str();
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        const std::string label = line.substr(0, line.size() - 1);
        EXPECT_EQ(label, "Erreur : Formule non UTF-8");

        driver.run(evaluate(text));
        EXPECT_EQ(driver.session.view().label_text, label) << "after Evaluer";
        driver.run({put(text), reuse()});
        EXPECT_EQ(driver.session.view().label_text, label) << "after reuse";
        EXPECT_EQ(driver.field.text, text) << "the field keeps its bytes";

        if (text.size() <= kMaxFormulaBytes) { // a longer text is refused unread
            const EvaluationOutcome outcome =
                evaluate_formula(text, [] { return LoadedDefinitions(Definitions{}); });
            EXPECT_EQ(outcome.kind, OutcomeKind::failure);
            EXPECT_EQ(outcome.message, label) << "from the engine";
            EXPECT_FALSE(outcome.error_kind.has_value());
        }
    }
}

} // namespace
} // namespace norvique

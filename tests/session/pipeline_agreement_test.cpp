// The window-free pipeline (what norvique-eval prints) and the session's "Evaluer" must
// give the same label for every outcome, under every combination of the display options.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "definitions_file.h"
#include "evaluation_pipeline.h"
#include "session_driver.h"

namespace norvique {
namespace {

using SessionPipelineAgreement = SessionTest;

TEST_F(SessionPipelineAgreement, TheSameLabelAsTheSessionShows) {
    write(files_.definitions, default_definitions_content() + "Remise=0,1\n");
    const std::string formulas[] = {
        "2+3",
        "2/3",
        "1234,5",
        "-0,001",
        "10^16",
        "0.1+0.2",
        "Calcul_TTC[100; 0.2]",
        "100*TxTVA_TN*(1-Remise)",
        " \n ",
        "(1+2",
        "20%5",
        "1/0",
        "FonctionA[1/0]",
        "FonctionB[3;4]",
        "FonctionC[1]",
        "x+1",
        "1/0+",
        "10^400",  // beyond double range: fails to display with two decimals
        "-10^400", // the same, negative
        "\xff",    // not UTF-8
    };
    for (const bool two_decimals_on : {true, false}) {
        for (const bool separator_on : {true, false}) {
            SessionDriver& driver = start();
            driver.run({logging(false), two_decimals(two_decimals_on), separator(separator_on)});
            for (const std::string& formula : formulas) {
                SCOPED_TRACE(formula + (two_decimals_on ? " / two decimals" : "") +
                             (separator_on ? " / separator" : ""));
                std::optional<LoadedDefinitions> loaded;
                const DefinitionsSource definitions([&]() -> const LoadedDefinitions& {
                    return loaded.emplace(load_variables_and_functions(files_.definitions));
                });
                const PresentedOutcome presented =
                    present_evaluation(formula, definitions, {two_decimals_on, separator_on});

                driver.run(evaluate(formula));
                const SessionView& view = driver.session.view();
                EXPECT_EQ(view.label_text, presented.label_text());
                EXPECT_EQ(view.label_role,
                          presented.is_result() ? LabelRole::result : LabelRole::error);
                EXPECT_EQ(view.copy_enabled, presented.is_result());
            }
        }
    }
}

} // namespace
} // namespace norvique

// The stored result shown again when a display option changes, and the clipboard text
// taken from the label.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "session_driver.h"

namespace norvique {
namespace {

// 10^400: an integer no double can hold.
const std::string kHuge = std::string("1").append(400, '0');

using SessionDisplay = SessionTest;

TEST_F(SessionDisplay, AnOptionChangeShowsTheStoredResultAgain) {
    // Each row: the steps before, the command, then what shows: {label, colour, copy,
    // M1-M5, insert, result_stored, last_valid_result}.
    struct Case {
        std::vector<Step> before;
        Step command;
        Shown expected;
    };
    const Case cases[] = {
        // Nothing stored yet: nothing changes.
        {{}, two_decimals(false), {"", std::nullopt, false, false, false, {}, {}}},
        {{evaluate("(1"), evaluate("FonctionC[1]")},
         separator(false),
         {"Erreur : Fonction non définie : FonctionC", kRed, false, false, false, {}, {}}},

        {{evaluate("1234")},
         separator(false),
         {"Résultat : 1234.00", kBlack, true, true, true, "1234", "1234"}},
        {{evaluate("1234"), separator(false)},
         two_decimals(false),
         {"Résultat : 1234", kBlack, true, true, true, "1234", "1234"}},
        {{separator(false), evaluate("2/3")},
         two_decimals(false),
         {"Résultat : 0.6666666666666666", kBlack, true, true, true, "0.6666666666666666",
          "0.6666666666666666"}},
        {{separator(false), evaluate("2/3"), two_decimals(false)},
         two_decimals(true),
         {"Résultat : 0.67", kBlack, true, true, true, "0.6666666666666666", "0.6666666666666666"}},
        {{evaluate("-1234,5"), two_decimals(false)},
         separator(false),
         {"Résultat : -1234.5", kBlack, true, true, true, "-1234.5", "-1234.5"}},
        // After an error the stored result comes back in red; the buttons stay as they are.
        {{evaluate("2/3"), evaluate("1/0")},
         two_decimals(false),
         {"Résultat : 0.6666666666666666", kRed, false, true, true, "0.6666666666666666",
          "0.6666666666666666"}},
        {{evaluate("2/3"), key()},
         two_decimals(false),
         {"Résultat : 0.6666666666666666", kBlack, false, false, true, "0.6666666666666666",
          "0.6666666666666666"}},
        {{evaluate("2/3"), clear_formula()},
         separator(false),
         {"Résultat : 0.67", kBlack, false, true, true, "0.6666666666666666",
          "0.6666666666666666"}},
        // A result whose display failed: shown once an option lets it show ...
        {{evaluate("2+3"), evaluate("10^400")},
         two_decimals(false),
         {"Résultat : inf", kRed, false, false, true, kHuge, "5"}},
        // ... and the label keeps its text while it cannot.
        {{two_decimals(false), evaluate("10^400"), separator(false)},
         two_decimals(true),
         {named("Résultat : ", kHuge), kBlack, true, true, true, kHuge, kHuge}},
        // The window's stacking changes nothing on screen.
        {{evaluate("2+3")}, on_top(false), {"Résultat : 5.0", kBlack, true, true, true, "5", "5"}},
        {{evaluate("2+3")}, logging(false), {"Résultat : 5.0", kBlack, true, true, true, "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = replay(c.before, c.command);
        EXPECT_EQ(shown(driver.session), c.expected);
    }
}

TEST_F(SessionDisplay, CopyTakesTheShownResultWithACommaAndNoBlanks) {
    struct Case {
        std::vector<Step> before;
        std::optional<std::string> clipboard; // nullopt: the clipboard is left alone
    };
    const Case cases[] = {
        {{evaluate("1234,5")}, "1234,5"},
        {{evaluate("-1234")}, "-1234,0"},
        {{evaluate("2/3")}, "0,67"},
        {{evaluate("10^16")}, "1e+16"},
        {{evaluate("10^15*1,0")}, "1000000000000000,0"},
        {{evaluate("-0,001")}, "-0,0"},
        {{separator(false), two_decimals(false), evaluate("1/3")}, "0,3333333333333333"},
        // What the label shows, not the value: after a redisplay, its new text.
        {{evaluate("2/3"), two_decimals(false)}, "0,6666666666666666"},
        {{two_decimals(false), evaluate("10^400")}, "inf"},
        {{}, std::nullopt},
        {{evaluate("2+3"), key()}, std::nullopt},
        {{evaluate("2+3"), choose("A")}, std::nullopt},
        {{evaluate("  ")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, copy()));
        SessionDriver& driver = fresh_start();
        driver.run(c.before);
        const Shown before = shown(driver.session);
        driver.run(copy());
        EXPECT_EQ(driver.last.clipboard, c.clipboard);
        EXPECT_EQ(shown(driver.session), before);
    }
}

} // namespace
} // namespace norvique

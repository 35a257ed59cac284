// The view and the effects as the window takes them: the four options in the view from the
// start, the keep-above attribute set by start() alone, the lists' version, and which
// commands give the formula field the focus.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "session_driver.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

// The four boxes in their order in the window.
using Boxes = std::array<bool, 4>;

Boxes boxes(const SessionOptions& options) {
    return {options.display.use_two_decimals, options.display.use_thousand_separator,
            options.stay_on_top, options.enable_logging};
}

SessionOptions options_of(const Boxes& on) {
    return {{on[0], on[1]}, on[2], on[3]};
}

using SessionViewOptions = SessionTest;

// The options a session is started with are those the view shows and those the commands
// follow: the display of a result, the keep-above attribute, the journal.
TEST_F(SessionViewOptions, TheOptionsGivenAtStartAreShownAndFollowed) {
    struct Case {
        Boxes given;
        std::string label; // of "10000/3"
    };
    const Case cases[] = {
        {{true, true, true, true}, "Résultat : 3 333.33"},
        {{false, false, false, false}, "Résultat : 3333.3333333333335"},
        {{false, true, false, true}, "Résultat : 3 333.3333333333335"},
        {{true, false, true, false}, "Résultat : 3333.33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        SessionDriver& driver = fresh_start(options_of(c.given));
        EXPECT_EQ(boxes(driver.session.view().options), c.given);
        EXPECT_EQ(desktop_.calls,
                  std::vector<std::string>{c.given[2] ? "keep-above on" : "keep-above off"});
        driver.run(evaluate("10000/3"));
        EXPECT_EQ(driver.session.view().label_text, c.label);
        EXPECT_EQ(fs::exists(files_.journal), c.given[3]);
    }
}

TEST_F(SessionViewOptions, EachOptionChangeIsInTheView) {
    struct Case {
        Step change;
        Boxes after;
    };
    const Case cases[] = {
        {two_decimals(false), {false, true, true, true}},
        {separator(false), {true, false, true, true}},
        {on_top(false), {true, true, false, true}},
        {logging(false), {true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.name);
        SessionDriver& driver = fresh_start();
        driver.run(c.change);
        EXPECT_EQ(boxes(driver.session.view().options), c.after);
        // Other commands leave the options as they are.
        driver.run({evaluate("2+3"), key(), store(1), clear_slots(), view_journal()});
        EXPECT_EQ(boxes(driver.session.view().options), c.after);
    }
}

// Where the desktop lets no window stay above the others, the option is off from the start,
// stays off whatever asks for it, and the view says why.
TEST_F(SessionViewOptions, AKeepAboveRefusedByTheDesktopKeepsTheOptionOff) {
    FakeDesktop desktop;
    desktop.refusal = "Wayland ne permet pas à une fenêtre de rester au-dessus des autres";
    SessionDriver driver(desktop, files_);
    EXPECT_EQ(driver.session.view().keep_above_refusal, desktop.refusal);
    EXPECT_FALSE(driver.session.view().options.stay_on_top);
    driver.run({on_top(true), view_journal()});
    EXPECT_FALSE(driver.session.view().options.stay_on_top);
    EXPECT_EQ(desktop.calls,
              (std::vector<std::string>{"keep-above off", "keep-above off", "keep-above off",
                                        "edit JOURNALISATION.TXT", "keep-above off"}));
    // Where the desktop allows it, nothing is said.
    EXPECT_EQ(start().session.view().keep_above_refusal, "");
}

using SessionListsVersion = SessionTest;

Step follow() {
    return {"follow the files", [](SessionDriver& d) { return d.session.follow_files(); }};
}

// The window refills its lists when the version differs from the one it showed: it moves
// each time the lists are taken anew, and only then (a refill closes an open list and shows
// its first entry again).
TEST_F(SessionListsVersion, TheVersionMovesWhenTheListsAreTakenAnew) {
    struct Case {
        std::vector<Step> before;
        Step command;
        bool renewed;
    };
    const std::string two = "Prix=3\nF[x]=x\n";
    const Case cases[] = {
        {{}, {"start again", [](SessionDriver& d) { return d.session.start(); }}, true},
        {{}, follow(), false},
        {{}, definitions(two), false}, // not before the file is looked at
        {{definitions(two)}, follow(), true},
        {{definitions(two), follow(), definitions(two)}, follow(), false}, // the same entries
        // A definition line changed: its entry's tooltip with it.
        {{definitions(two), follow(), definitions("Prix=4\nF[x]=x\n")}, follow(), true},
        {{definitions(two), follow(), definitions("Prix=3\n")}, follow(), true},
        {{definitions(two), follow()}, edit_definitions(), true},
        {{definitions(two)}, view_journal(), true}, // what changed while the editor ran
        {{definitions(two), follow()}, view_journal(), false},
        {{definitions(two), follow()}, evaluate("Prix*2"), false},
        {{definitions(two), follow()}, choose("Prix"), false},
        {{definitions(two), follow(), evaluate("1")}, store(1), false},
        {{definitions(two), follow()}, two_decimals(false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = replay(c.before, c.command);
        EXPECT_EQ(driver.lists_renewed, c.renewed);
    }
    // The start takes the lists, even an empty file's: the window fills its lists once.
    EXPECT_TRUE(fresh_start().lists_renewed);
}

using SessionFocus = SessionTest;

// After a click on a command that works on the formula, typing goes on in the field; from
// the keyboard or the accessibility layer the focus stays where the user put it. Every
// other command leaves the focus where it is, however it came.
TEST_F(SessionFocus, OnlyAClickOnAFieldCommandGivesTheFieldTheFocus) {
    struct Case {
        std::vector<Step> before;
        Step command;
        bool field_command;
    };
    const Case cases[] = {
        {{put("2+3")}, press_evaluate(), true},
        {{put("(1")}, press_evaluate(), true},    // marks
        {{put("2+3")}, reuse(), true},            // the field wrapped
        {{put("  ")}, reuse(), true},             // nothing to wrap
        {{put("\xff")}, reuse(), true},           // not UTF-8: the field stays
        {{evaluate("2+3")}, insert_last(), true}, // the result inserted
        {{}, insert_last(), true},                // no result yet
        {{put("1")}, clear_formula(), true},      // the field emptied
        {{evaluate("2"), store(2)}, recall(2), true},
        {{}, recall(3), true}, // an empty slot
        {{}, recall(9), true}, // no such slot
        {{}, choose("TxTVA_TN"), true},
        {{evaluate("2+3")}, copy(), false},
        {{evaluate("2+3")}, store(1), false},
        {{}, clear_slots(), false},
        {{put("1")}, key(), false},
        {{}, two_decimals(false), false},
        {{}, separator(false), false},
        {{}, on_top(false), false},
        {{}, logging(false), false},
        {{}, clear_journal(), false},
        {{}, view_journal(), false},
        {{}, edit_definitions(), false},
        {{}, follow(), false},
    };
    const CommandOrigin origins[] = {CommandOrigin::pointer, CommandOrigin::keyboard,
                                     CommandOrigin::accessibility};
    for (const Case& c : cases) {
        for (const CommandOrigin origin : origins) {
            SCOPED_TRACE(trace_of(c.before, c.command) + " by " +
                         ::testing::PrintToString(static_cast<int>(origin)));
            SessionDriver& driver = fresh_start();
            driver.run(c.before);
            driver.origin = origin;
            driver.run(c.command);
            EXPECT_EQ(driver.last.focus_field, c.field_command && origin == CommandOrigin::pointer);
        }
    }
}

} // namespace
} // namespace norvique

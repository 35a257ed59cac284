// The journal and the memory slots as the session drives them: which evaluations append
// an entry, a journal that cannot be written, the journal viewer, and storing, recalling
// and emptying the five slots.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "failing_system_calls.h"
#endif
#include "journal.h"
#include "number.h"
#include "session_driver.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

const std::string kVide = "(Vide)";

using SessionJournal = SessionTest;

TEST_F(SessionJournal, OneEntryPerResultWhileLoggingIsOn) {
    struct Case {
        std::vector<Step> steps;
        std::optional<std::string> journal; // nullopt: no file
    };
    const Case cases[] = {
        {{evaluate(" 1,5 + 2 \n")}, "1.5 + 2 = 3,5\n"},
        // The canonical value, whatever the display shows ("0.3").
        {{evaluate("0.1+0.2")}, "0.1+0.2 = 0,30000000000000004\n"},
        {{evaluate("(1+\n2)")}, "(1+\n2) = 3\n"}, // on two lines of the file
        {{logging(false), evaluate("2+3")}, std::nullopt},
        {{evaluate("10/4"), logging(false), evaluate("2+3"), logging(true), evaluate("2^10")},
         "10/4 = 2,5\n2^10 = 1024\n"},
        // Errors of any kind write nothing, a display failure included.
        {{evaluate(""), evaluate("(1"), evaluate("20%5"), evaluate("1/0"), evaluate("FonctionC[1]"),
          evaluate("10^400")},
         std::nullopt},
        {{evaluate("2+3"), evaluate("1/0"), evaluate("10^400"), key(), two_decimals(false)},
         "2+3 = 5\n"},
        {{evaluate("2+3"), clear_journal()}, ""},
        {{clear_journal()}, ""}, // an absent journal is created empty
        {{evaluate("2+3"), clear_journal(), evaluate("7")}, "7 = 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.steps, Step{"(end)", {}}));
        SessionDriver& driver = fresh_start();
        driver.run(c.steps);
        if (c.journal) {
            EXPECT_TRUE(fs::is_regular_file(files_.journal));
            EXPECT_EQ(content(files_.journal), in_platform_lines(*c.journal));
        } else {
            EXPECT_FALSE(fs::exists(files_.journal));
        }
    }
}

TEST_F(SessionJournal, AJournalThatCannotBeWrittenShowsItsFailure) {
    fs::create_directory(files_.journal); // no file can be appended there
    const auto failure = log_calculation("2+3", Number::integer(5), files_.journal);
    ASSERT_FALSE(failure.ok());
    const std::string label = "Erreur : " + failure.error();

    struct Case {
        std::vector<Step> before;
        Step command;
        Shown expected;
    };
    const Case cases[] = {
        {{}, evaluate("2+3"), {label, kRed, false, false, true, "5", "5"}},
        {{logging(false), evaluate("1+1"), logging(true)},
         evaluate("2+3"),
         {label, kRed, false, false, true, "5", "5"}},
        // Nothing to append, nothing to fail.
        {{},
         evaluate("1/0"),
         {"Erreur : Division par zéro détectée", kRed, false, false, false, {}, {}}},
        {{logging(false)}, evaluate("2+3"), {"Résultat : 5.0", kBlack, true, true, true, "5", "5"}},
        // The result reached last_valid_result: it is what an insertion gives.
        {{evaluate("2+3")}, key(), {"", kRed, false, false, true, "5", "5"}},
        {{evaluate("2+3"), separator(false)},
         two_decimals(false),
         {"Résultat : 5", kRed, false, false, true, "5", "5"}},
        // Emptying it fails quietly.
        {{evaluate("2+3")}, clear_journal(), {label, kRed, false, false, true, "5", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, c.command));
        SessionDriver& driver = start();
        driver.run(c.before);
        driver.run(c.command);
        EXPECT_EQ(shown(driver.session), c.expected);
    }
    SessionDriver& driver = start();
    driver.run({evaluate("2+3"), put("1+")});
    driver.run(insert_last());
    EXPECT_EQ(driver.field.text, "1+5");
}

TEST_F(SessionJournal, TheViewerRunsWithoutKeepAboveThenTheOptionApplies) {
    struct Case {
        std::vector<Step> before;
        std::vector<std::string> calls; // from start-up on
    };
    const Case cases[] = {
        {{}, {"keep-above on", "keep-above off", "edit JOURNALISATION.TXT", "keep-above on"}},
        {{on_top(false)},
         {"keep-above on", "keep-above off", "keep-above off", "edit JOURNALISATION.TXT",
          "keep-above off"}},
        {{on_top(false), on_top(true)},
         {"keep-above on", "keep-above off", "keep-above on", "keep-above off",
          "edit JOURNALISATION.TXT", "keep-above on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, view_journal()));
        SessionDriver& driver = fresh_start();
        bool journal_existed = true;
        desktop_.editing = [&] { journal_existed = fs::exists(files_.journal); };
        driver.run(c.before);
        driver.run(view_journal());
        EXPECT_EQ(desktop_.calls, c.calls);
        ASSERT_EQ(desktop_.commands.size(), 1u);
        EXPECT_EQ(desktop_.commands[0],
                  (std::vector<std::string>{editor_program(), files_.journal.string()}));
        EXPECT_FALSE(journal_existed); // not created for the editor
        EXPECT_EQ(shown(driver.session), (Shown{"", std::nullopt, false, false, false, {}, {}}));
    }
}

TEST_F(SessionJournal, AnEditorThatCannotStartStillRestoresKeepAbove) {
    SessionDriver& driver = start();
    driver.run(evaluate("2+3"));
    desktop_.starts = false;
    desktop_.calls.clear();
    driver.run(view_journal());
    EXPECT_EQ(desktop_.calls, (std::vector<std::string>{"keep-above off", "edit JOURNALISATION.TXT",
                                                        "keep-above on"}));

#ifndef _WIN32 // Notepad is always there
    without_editor();
    desktop_.calls.clear();
    driver.run(view_journal());
    EXPECT_EQ(desktop_.calls, (std::vector<std::string>{"keep-above off", "keep-above on"}));
    // No editor is said in red, never passed over in silence.
    EXPECT_EQ(shown(driver.session),
              (Shown{"Aucun éditeur de texte trouvé pour ouvrir JOURNALISATION.TXT", kRed, false,
                     true, true, "5", "5"}));
#endif
}

using SessionStayOnTop = SessionTest;

TEST_F(SessionStayOnTop, KeepAboveFollowsEveryChangeOfTheOption) {
    SessionDriver& driver = start();
    driver.run({on_top(false), on_top(true), on_top(true), on_top(false)});
    EXPECT_EQ(desktop_.calls,
              (std::vector<std::string>{"keep-above on", "keep-above off", "keep-above on",
                                        "keep-above on", "keep-above off"}));
    EXPECT_FALSE(driver.session.view().options.stay_on_top);
}

using SessionMemory = SessionTest;

Slots slots(std::vector<std::string> texts) {
    Slots out;
    for (const std::string& text : texts) {
        out.texts.push_back(text.empty() ? kVide : text);
        out.held.push_back(!text.empty());
    }
    return out;
}

TEST_F(SessionMemory, StartUpFillsTheSlotsFromTheFile) {
    struct Case {
        std::optional<std::string> file; // nullopt: absent
        Slots expected;
        std::string file_after;
    };
    const Case cases[] = {
        {std::nullopt, slots({"", "", "", "", ""}), ""},
        {"12\n  \n  mot \n\n7\n8\n", slots({"12", "", "mot", "", "7"}), "12\n  \n  mot \n\n7\n8\n"},
        {"\t\r\n3\r4", slots({"", "3", "4", "", ""}), "\t\r\n3\r4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no file)"));
        fs::remove(files_.memory);
        if (c.file) {
            write(files_.memory, *c.file);
        }
        SessionDriver& driver = start();
        EXPECT_EQ(slots_of(driver.session.view()), c.expected);
        EXPECT_EQ(content(files_.memory), c.file_after);
        EXPECT_EQ(shown(driver.session), Shown{});
    }
}

// Otherwise the first store would be the first sign that nothing can be kept: the label
// says which file and why, in red, and every slot shows as empty.
TEST_F(SessionMemory, AMemoryFileThatCanBeNeitherReadNorMadeIsSaidAtStartUp) {
    struct Case {
        const char* name;
        bool refuse_creation; // through the system calls: root ignores permissions
        std::string label;
    };
    const std::vector<Case> cases = {
        {"a folder by that name", false, "Erreur : MEMOIRE.TXT est un dossier"},
#ifndef _WIN32
        {"a folder that takes no new file", true,
         "Erreur : MEMOIRE.TXT : création impossible (accès refusé)"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(files_.memory);
        if (!c.refuse_creation) {
            fs::create_directory(files_.memory);
        }
#ifndef _WIN32
        std::optional<FailingSystemCalls> calls;
        if (c.refuse_creation) {
            calls.emplace().refuse_writing_to(files_.memory.string());
        }
#endif
        SessionDriver& driver = start();
        EXPECT_EQ(shown(driver.session),
                  (Shown{c.label, LabelRole::error, false, false, false, {}, {}}));
        EXPECT_EQ(slots_of(driver.session.view()), slots({"", "", "", "", ""}));
    }
}

TEST_F(SessionMemory, StoringRecallingAndEmptying) {
    struct Case {
        std::string file; // at start-up
        std::vector<Step> steps;
        std::string file_after; // as the test wrote it, or as the program rewrote it
        Slots expected;
        std::string field; // the formula field at the end
    };
    const Case cases[] = {
        {"12\n\n",
         {evaluate("7"), store(4)},
         in_platform_lines("12\n\n\n7\n\n"),
         slots({"12", "", "", "7", ""}),
         "7"},
        // Nothing stored yet: nothing to write.
        {"12\n", {store(1)}, "12\n", slots({"12", "", "", "", ""}), ""},
        {"1\n2\n3\n4\n5\n6\n7\n",
         {evaluate("9"), store(2)},
         in_platform_lines("1\n9\n3\n4\n5\n6\n7\n"),
         slots({"1", "9", "3", "4", "5"}),
         "9"},
        {"1\n2\n3\n4\n5\n6\n7\n",
         {clear_slots()},
         in_platform_lines("\n\n\n\n\n"),
         slots({"", "", "", "", ""}),
         ""},
        {"123456789\n",
         {evaluate("5"), store(1)},
         in_platform_lines("5\n\n\n\n\n"),
         slots({"5", "", "", "", ""}),
         "5"},
        // A last line without its line end stays a line of its own.
        {"1\n2",
         {evaluate("5"), store(4)},
         in_platform_lines("1\n2\n\n5\n\n"),
         slots({"1", "2", "", "5", ""}),
         "5"},
        // The canonical text whatever the display: "0.67" shows, the whole value is kept.
        {"",
         {evaluate("2/3"), store(1), put(""), recall(1)},
         in_platform_lines("0.6666666666666666\n\n\n\n\n"),
         slots({"0.6666666666666666", "", "", "", ""}),
         "0.6666666666666666"},
        // Stores what result_stored holds: a later error leaves the earlier result.
        {"",
         {evaluate("2+3"), evaluate("1/0"), store(3)},
         in_platform_lines("\n\n5\n\n\n"),
         slots({"", "", "5", "", ""}),
         "1/0"},
        {"",
         {evaluate("2+3"), key(), store(5)},
         in_platform_lines("\n\n\n\n5\n"),
         slots({"", "", "", "", "5"}),
         "2+3"},
        // Recall: the file's line trimmed, at the cursor.
        {" 12 \n mot\n",
         {put("ab"), cursor_at(1), recall(1), recall(2)},
         " 12 \n mot\n",
         slots({"12", "mot", "", "", ""}),
         "a12motb"},
        {"12\n", {put("x"), recall(2)}, "12\n", slots({"12", "", "", "", ""}), "x"},
        // RAZ M: the store buttons keep their states and still store.
        {"1\n2\n",
         {evaluate("4"), clear_slots(), store(2)},
         in_platform_lines("\n4\n\n\n\n"),
         slots({"", "4", "", "", ""}),
         "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " / " + trace_of(c.steps, Step{"(end)", {}}));
        fs::remove(files_.memory);
        write(files_.memory, c.file);
        SessionDriver& driver = start();
        driver.run(c.steps);
        EXPECT_EQ(content(files_.memory), c.file_after);
        EXPECT_EQ(slots_of(driver.session.view()), c.expected);
        EXPECT_EQ(driver.field.text, c.field);
    }
}

TEST_F(SessionMemory, RecallReadsTheFileNotTheLabel) {
    write(files_.memory, "12\n34\n");
    SessionDriver& driver = start();
    driver.run(evaluate("2+3"));
    write(files_.memory, "99\n  \n");
    driver.run({put(""), recall(1), recall(2)});
    EXPECT_EQ(driver.field.text, "99");
    // The blanked slot inserted nothing, yet its button and label are as start-up made them.
    EXPECT_EQ(slots_of(driver.session.view()), slots({"12", "34", "", "", ""}));
    EXPECT_EQ(shown(driver.session), (Shown{"", kBlack, true, true, true, "5", "5"}));
}

// A store or an emptying that fails leaves the file and the slots as they were, and says
// why in red: the user would otherwise take the result for kept.
TEST_F(SessionMemory, AFailedStoreOrEmptyingChangesNothingAndSaysWhy) {
    struct Case {
        std::string name;
        std::function<void()> break_file;
        Step command;
    };
    const Case cases[] = {
        {"memory file removed", [&] { fs::remove(files_.memory); }, store(2)},
        {"memory file is a folder",
         [&] {
             fs::remove(files_.memory);
             fs::create_directory(files_.memory);
         },
         store(2)},
        {"memory file is a folder",
         [&] {
             fs::remove(files_.memory);
             fs::create_directory(files_.memory);
         },
         clear_slots()},
#ifndef _WIN32 // cp1252, a French Windows' code page, gives every byte a character
        {"memory file not in the system's encoding", [&] { write(files_.memory, "1\n\xff\n"); },
         store(2)},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ", then " + c.command.name);
        fs::remove_all(files_.memory);
        write(files_.memory, "1\n\n3\n");
        SessionDriver& driver = start();
        driver.run(evaluate("8"));
        c.break_file();
        const bool existed = fs::is_regular_file(files_.memory);
        const std::string before = existed ? content(files_.memory) : std::string();
        driver.run(c.command);
        EXPECT_EQ(fs::is_regular_file(files_.memory), existed);
        if (existed) {
            EXPECT_EQ(content(files_.memory), before);
        }
        EXPECT_EQ(slots_of(driver.session.view()), slots({"1", "", "3", "", ""}));
        const Shown after = shown(driver.session);
        EXPECT_TRUE(after.label.starts_with("Erreur : MEMOIRE.TXT")) << after.label;
        EXPECT_EQ(after.role, LabelRole::error);
        // The result is still there: it can be copied, or stored once the file is mended.
        EXPECT_EQ(after.result_stored, std::optional<std::string>("8"));
        EXPECT_TRUE(after.store);
    }
}

TEST_F(SessionMemory, ARecallOfAnUnreadableFileEmptiesTheLabelAndInsertsNothing) {
    write(files_.memory, "12\n");
    SessionDriver& driver = start();
    driver.run({evaluate("2+3"), put("x")});
    fs::remove(files_.memory);
    fs::create_directory(files_.memory);
    driver.run(recall(1));
    EXPECT_EQ(driver.field, (FieldState{"x", 1}));
    EXPECT_EQ(shown(driver.session), (Shown{"", kBlack, true, true, true, "5", "5"}));
}

} // namespace
} // namespace norvique

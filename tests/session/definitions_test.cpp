// The definitions editing command: the default file made when absent, the editor run
// without keep-above, the two lists taken again from the file, and the option applied.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definitions_file.h"
#ifndef _WIN32
#include "failing_system_calls.h"
#endif
#include "session_driver.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

const Names kDefaultFunctions = {"Calcul_TTC[Base;Taux]", "FonctionA[x]", "FonctionB[y]"};
const Names kDefaultVariables = {"TxTVA_TN", "TxTVA_TR"};

using SessionDefinitionsEditing = SessionTest;

TEST_F(SessionDefinitionsEditing, TheFirstEditMakesTheDefaultFileBeforeTheEditorOpensIt) {
    SessionDriver& driver = start();
    EXPECT_TRUE(driver.lists_renewed);
    EXPECT_EQ(driver.session.view().function_entries.names(), Names{});
    EXPECT_EQ(driver.session.view().variable_entries.names(), Names{});

    std::optional<std::string> seen_by_editor;
    desktop_.editing = [&] {
        if (fs::exists(files_.definitions)) {
            seen_by_editor = content(files_.definitions);
        }
    };
    driver.run(edit_definitions());

    EXPECT_EQ(seen_by_editor, default_definitions_content());
    EXPECT_EQ(content(files_.definitions), default_definitions_content());
    EXPECT_TRUE(driver.lists_renewed);
    EXPECT_EQ(driver.session.view().function_entries.names(), kDefaultFunctions);
    EXPECT_EQ(driver.session.view().variable_entries.names(), kDefaultVariables);
    ASSERT_EQ(desktop_.commands.size(), 1u);
    EXPECT_EQ(desktop_.commands[0],
              (std::vector<std::string>{editor_program(), files_.definitions.string()}));
}

TEST_F(SessionDefinitionsEditing, TheListsShowWhatTheFileHoldsWhenTheEditorEnds) {
    struct Case {
        std::string name;
        std::optional<std::string> file; // before the command; nullopt: absent
        std::function<void(const fs::path&)> editing;
        Names functions;
        Names variables;
        std::optional<std::string> file_after; // nullopt: absent
    };
    const auto unchanged = [](const fs::path&) {};
    const Case cases[] = {
        {"an empty file is opened as it is", "", unchanged, {}, {}, ""},
        {"a definition added in the editor",
         default_definitions_content(),
         [](const fs::path& p) {
             std::ofstream(p, std::ios::app | std::ios::binary) << "Remise=0,1\n";
         },
         kDefaultFunctions,
         {"TxTVA_TN", "TxTVA_TR", "Remise"},
         default_definitions_content() + "Remise=0,1\n"},
        {"the file deleted in the editor",
         default_definitions_content(),
         [](const fs::path& p) { fs::remove(p); },
         {},
         {},
         std::nullopt},
        {"every function line removed",
         default_definitions_content(),
         [](const fs::path& p) { write(p, "TxTVA_TN=0,2\n"); },
         {},
         {"TxTVA_TN"},
         "TxTVA_TN=0,2\n"},
        // Lines that make every evaluation fail still give their names.
        {"definitions that do not load",
         std::nullopt,
         [](const fs::path& p) { write(p, "A==5\nX=FonctionA[3]\n"); },
         {"X"},
         {"A"},
         "A==5\nX=FonctionA[3]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(files_.definitions);
        if (c.file) {
            write(files_.definitions, *c.file);
        }
        SessionDriver& driver = start();
        desktop_.editing = [&] { c.editing(files_.definitions); };
        driver.run(edit_definitions());
        EXPECT_TRUE(driver.lists_renewed);
        EXPECT_EQ(driver.session.view().function_entries.names(), c.functions);
        EXPECT_EQ(driver.session.view().variable_entries.names(), c.variables);
        EXPECT_EQ(fs::exists(files_.definitions), c.file_after.has_value());
        if (c.file_after) {
            EXPECT_EQ(content(files_.definitions), *c.file_after);
        }
    }
}

// Each entry comes with its line for the tooltip, taken anew with the entries.
TEST_F(SessionDefinitionsEditing, TheEntriesComeWithTheirDefinitionLines) {
    write(files_.definitions, default_definitions_content());
    SessionDriver& driver = start();
    EXPECT_EQ(driver.session.view().function_entries.shown_lines(),
              (Names{"Calcul_TTC[Base;Taux]=Base*(1+Taux)", "FonctionA[x]=x^2",
                     "FonctionB[y]=FonctionA[y]+10"}));
    EXPECT_EQ(driver.session.view().variable_entries.shown_lines(),
              (Names{"TxTVA_TN=20%", "TxTVA_TR=TxTVA_TN/2"}));

    desktop_.editing = [&] { write(files_.definitions, "  Remise = 0,1\nF[x]=x\n"); };
    driver.run(edit_definitions());
    EXPECT_EQ(driver.session.view().variable_entries.shown_lines(), Names{"Remise = 0,1"});
    EXPECT_EQ(driver.session.view().function_entries.shown_lines(), Names{"F[x]=x"});

    desktop_.editing = [&] { fs::remove(files_.definitions); };
    driver.run(edit_definitions());
    EXPECT_EQ(driver.session.view().variable_entries.shown_lines(), Names{});
    EXPECT_EQ(driver.session.view().function_entries.shown_lines(), Names{});
}

// A change by other means is used by the next evaluation; the lists take it at the next
// edit, also when no editor can be started or found.
TEST_F(SessionDefinitionsEditing, ChangesByOtherMeansReachTheListsAtTheNextEdit) {
    write(files_.definitions, "Prix=3\n");
    SessionDriver& driver = start();
    write(files_.definitions, "Prix=3\nQuantite=2\n");
    driver.run(evaluate("Prix*Quantite"));
    EXPECT_EQ(driver.session.view().label_text, "Résultat : 6.0");
    EXPECT_EQ(driver.session.view().variable_entries.names(), Names{"Prix"});

    desktop_.starts = false;
    driver.run(edit_definitions());
    EXPECT_EQ(driver.session.view().variable_entries.names(), (Names{"Prix", "Quantite"}));

#ifndef _WIN32 // Notepad is always there
    write(files_.definitions, "Taux=1\n");
    without_editor();
    desktop_.calls.clear();
    driver.run(edit_definitions());
    EXPECT_EQ(driver.session.view().variable_entries.names(), Names{"Taux"});
    EXPECT_EQ(desktop_.calls, (std::vector<std::string>{"keep-above off", "keep-above on"}));
#endif
}

// The window asks the session to follow the files whenever they may have changed, also
// while a command waits for the editor: then nothing is read, and what changed is shown as
// the command ends. No state that a command sets moves.
TEST_F(SessionDefinitionsEditing, FollowingTheFilesWaitsForTheEditorAndLeavesTheCommandsState) {
    write(files_.definitions, "Prix=3\n");
    write(files_.memory, "1\n");
    SessionDriver& driver = start();
    driver.run(evaluate("2+3"));
    const SessionView before = driver.session.view();

    std::uint64_t lists_version_during = 0;
    Names names_during;
    std::string slot_during;
    desktop_.editing = [&] {
        write(files_.definitions, "Prix=3\nQuantite=2\n");
        write(files_.memory, "1\n7\n");
        (void)driver.session.follow_files();
        lists_version_during = driver.session.view().lists_version;
        names_during = driver.session.view().variable_entries.names();
        slot_during = driver.session.view().memory_slots[1].text;
    };
    driver.run(view_journal());
    EXPECT_EQ(lists_version_during, before.lists_version);
    EXPECT_EQ(names_during, Names{"Prix"});
    EXPECT_EQ(slot_during, "(Vide)");

    const SessionView& after = driver.session.view();
    EXPECT_TRUE(driver.lists_renewed);
    EXPECT_EQ(after.variable_entries.names(), (Names{"Prix", "Quantite"}));
    EXPECT_EQ(after.memory_slots[1].text, "7");
    EXPECT_TRUE(after.memory_slots[1].held);
    EXPECT_EQ(after.label_text, before.label_text);
    EXPECT_EQ(after.copy_enabled, before.copy_enabled);
    EXPECT_EQ(after.store_enabled, before.store_enabled);
    EXPECT_EQ(after.insert_enabled, before.insert_enabled);

    // Written again as it was: the lists are not taken anew.
    desktop_.editing = nullptr;
    write(files_.definitions, "Prix=3\nQuantite=2\n");
    const std::uint64_t lists_version = driver.session.view().lists_version;
    (void)driver.session.follow_files();
    EXPECT_EQ(driver.session.view().lists_version, lists_version);
    // Gone: no slot is held any more.
    std::filesystem::remove(files_.memory);
    (void)driver.session.follow_files();
    EXPECT_FALSE(driver.session.view().memory_slots[0].held);
}

TEST_F(SessionDefinitionsEditing, KeepAboveIsOffWhileTheEditorRunsThenFollowsTheOption) {
    struct Case {
        std::vector<Step> before;
        std::vector<std::string> calls; // after start-up
    };
    const Case cases[] = {
        {{}, {"keep-above off", "edit VARIABLES.TXT", "keep-above on"}},
        {{on_top(false)},
         {"keep-above off", "keep-above off", "edit VARIABLES.TXT", "keep-above off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace_of(c.before, edit_definitions()));
        SessionDriver& driver = fresh_start();
        EXPECT_EQ(desktop_.calls, std::vector<std::string>{"keep-above on"});
        desktop_.calls.clear();
        driver.run(c.before);
        driver.run(edit_definitions());
        EXPECT_EQ(desktop_.calls, c.calls);
    }
}

// An editor that returns at once (it handed the file to a window of its already open): the
// window goes above the others only once the user comes back to it, and the label says that
// the editor may still be open, for both editor commands.
TEST_F(SessionDefinitionsEditing, AnEditorThatReturnsAtOnceLeavesTheWindowBehindIt) {
    struct Case {
        std::vector<Step> steps;
        std::vector<std::string> calls; // after start-up
        std::string file;
        std::string advice;
    };
    const Case cases[] = {
        {{edit_definitions()},
         {"keep-above off", "edit VARIABLES.TXT", "keep-above on when activated"},
         "VARIABLES.TXT",
         "la fenêtre reste utilisable"},
        {{on_top(false), edit_definitions()},
         {"keep-above off", "keep-above off", "edit VARIABLES.TXT"},
         "VARIABLES.TXT",
         "la fenêtre reste utilisable"},
        {{view_journal()},
         {"keep-above off", "edit JOURNALISATION.TXT", "keep-above on when activated"},
         "JOURNALISATION.TXT",
         "fermez-le sans l'enregistrer avant d'évaluer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ", after " + std::to_string(c.steps.size()) + " steps");
        SessionDriver& driver = fresh_start();
        desktop_.calls.clear();
        desktop_.editor_time = std::chrono::milliseconds(300);
        driver.run(evaluate("2+3"));
        driver.run(c.steps);
        EXPECT_EQ(desktop_.calls, c.calls);
        const SessionView& view = driver.session.view();
        EXPECT_NE(view.label_text.find("rendu la main aussitôt : " + c.file), std::string::npos)
            << view.label_text;
        EXPECT_NE(view.label_text.find(c.advice), std::string::npos) << view.label_text;
        EXPECT_FALSE(view.copy_enabled);
    }
    // An editor open for a second or more is one the user worked in: nothing of this.
    SessionDriver& driver = fresh_start();
    desktop_.calls.clear();
    desktop_.editor_time = std::chrono::seconds(1);
    driver.run(edit_definitions());
    EXPECT_EQ(desktop_.calls,
              (std::vector<std::string>{"keep-above off", "edit VARIABLES.TXT", "keep-above on"}));
}

TEST_F(SessionDefinitionsEditing, TheLabelAndButtonsStayAsTheyWere) {
    SessionDriver& driver = start();
    driver.run({evaluate("2+3"), put("1+"), edit_definitions()});
    EXPECT_EQ(shown(driver.session),
              (Shown{"Résultat : 5.0", LabelRole::result, true, true, true, "5", "5"}));
    EXPECT_FALSE(driver.last.field_edit.has_value());
    EXPECT_EQ(driver.field.text, "1+");
}

// The editor would open a file it could not save: the command says why, in red, and
// starts no editor; the lists and the keep-above attribute stay as they were.
TEST_F(SessionDefinitionsEditing, AFileThatCannotBeMadeIsSaidAndNoEditorStarts) {
    struct Case {
        const char* name;
        fs::path definitions;
        bool refuse_creation; // through the system calls: root ignores permissions
        std::string label;
    };
    const std::vector<Case> cases = {
        {"absent folder", folder_ / "absent-folder" / "VARIABLES.TXT", false,
         "Erreur : VARIABLES.TXT : création impossible (fichier absent)"},
#ifndef _WIN32
        {"folder that takes no new file", file("VARIABLES.TXT"), true,
         "Erreur : VARIABLES.TXT : création impossible (accès refusé)"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_.definitions = c.definitions;
        SessionDriver& driver = start();
        driver.run(evaluate("2+3"));
        desktop_.calls.clear();
        {
#ifndef _WIN32
            std::optional<FailingSystemCalls> calls;
            if (c.refuse_creation) {
                calls.emplace().fail(FailingSystemCalls::Call::mkostemp, EACCES);
            }
#endif
            driver.run(edit_definitions());
        }
        EXPECT_EQ(shown(driver.session),
                  (Shown{c.label, LabelRole::error, false, true, true, "5", "5"}));
        EXPECT_FALSE(fs::exists(c.definitions));
        EXPECT_EQ(desktop_.calls, std::vector<std::string>{});
        EXPECT_FALSE(driver.lists_renewed);
        // Once the file can be made, the command works again.
        if (c.refuse_creation) {
            driver.run(edit_definitions());
            EXPECT_TRUE(fs::exists(c.definitions));
            EXPECT_EQ(desktop_.calls.size(), 3u);
        }
    }
}

} // namespace
} // namespace norvique

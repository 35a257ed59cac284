// The session keeps the definitions it resolved while the file stays as it was: after each
// way the file can change, "Evaluer" shows what a session reading the file anew shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session_driver.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

class SessionKeptDefinitions : public SessionTest {
protected:
    // The label a new session over the same files shows for the formula: the file read anew.
    std::string fresh_label(const std::string& formula) {
        FakeDesktop desktop;
        SessionDriver fresh(desktop, files_);
        fresh.session.set_logging(false);
        fresh.run(evaluate(formula));
        return fresh.session.view().label_text;
    }

    // Each change in turn, evaluating right after it (well under a millisecond, and within
    // the same second as the write): the label must follow the file.
    void expect_each_change_seen(
        SessionDriver& driver, const std::string& formula,
        const std::vector<std::pair<const char*, std::function<void()>>>& changes) {
        driver.run(evaluate(formula));
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(what);
            const std::string before = driver.session.view().label_text;
            change();
            driver.run(evaluate(formula));
            const std::string fresh = fresh_label(formula);
            ASSERT_NE(fresh, before) << "the step changes nothing an evaluation could show";
            EXPECT_EQ(driver.session.view().label_text, fresh);
            // Once more, unchanged: what was kept is what a read gives.
            driver.run(evaluate(formula));
            EXPECT_EQ(driver.session.view().label_text, fresh);
        }
    }
};

TEST_F(SessionKeptDefinitions, EveryChangeOfTheFileIsSeenByTheNextEvaluation) {
    const fs::path other = file("other");
    fs::create_directory(other);
    write(files_.definitions, "A=1\nB=A*10\n");
    SessionDriver& driver = start();
    const auto same_size_same_time = [&](const std::string& content) {
        const auto stamp = fs::last_write_time(files_.definitions);
        ASSERT_EQ(fs::file_size(files_.definitions), content.size());
        write(files_.definitions, content);
        fs::last_write_time(files_.definitions, stamp);
    };
    expect_each_change_seen(
        driver, "B+1",
        {
            {"rewritten in place, same size, same time",
             [&] { same_size_same_time("A=2\nB=A*10\n"); }},
            {"a new file renamed over it",
             [&] {
                 write(file("VARIABLES.TXT.new"), "A=3\nB=A*10\n");
                 fs::rename(file("VARIABLES.TXT.new"), files_.definitions);
             }},
            {"made invalid", [&] { same_size_same_time("A=3\nB=A*1=\n"); }},
            {"made valid again", [&] { same_size_same_time("A=3\nB=A*11\n"); }},
            {"removed", [&] { fs::remove(files_.definitions); }},
            {"created again", [&] { write(files_.definitions, "A=4\nB=A*10\n"); }},
#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
            {"a symbolic link put in its place",
             [&] {
                 write(other / "one.txt", "A=5\nB=A*10\n");
                 fs::create_symlink(other / "one.txt", file("link.tmp"));
                 fs::rename(file("link.tmp"), files_.definitions);
             }},
            {"the link's target rewritten, same size, same time",
             [&] {
                 const auto stamp = fs::last_write_time(other / "one.txt");
                 write(other / "one.txt", "A=6\nB=A*10\n");
                 fs::last_write_time(other / "one.txt", stamp);
             }},
            {"the link swapped for one to another file",
             [&] {
                 write(other / "two.txt", "A=7\nB=A*10\n");
                 fs::create_symlink(other / "two.txt", file("link.tmp"));
                 fs::rename(file("link.tmp"), files_.definitions);
             }},
#endif
            {"a plain file again",
             [&] {
                 fs::remove(files_.definitions);
                 write(files_.definitions, "A=8\nB=A*10\n");
             }},
        });
}

TEST_F(SessionKeptDefinitions, ChangesMadeWhileTheEditorWaitsAreSeen) {
    write(files_.definitions, "A=1\n");
    SessionDriver& driver = start();
    driver.run(evaluate("A"));
    const std::string before = driver.session.view().label_text;
    // The editor saves twice, the last one the same size as the first, before it ends.
    desktop_.editing = [&] {
        write(files_.definitions, "A=22\n");
        write(files_.definitions, "A=3\n");
    };
    driver.run({edit_definitions(), evaluate("A")});
    EXPECT_NE(driver.session.view().label_text, before);
    EXPECT_EQ(driver.session.view().label_text, fresh_label("A"));
}

TEST_F(SessionKeptDefinitions, AFailureToResolveIsKeptAndLeftAsSoonAsTheFileChanges) {
    write(files_.definitions, "A=B+1\nB=2\n");
    SessionDriver& driver = start();
    const std::string failure = fresh_label("1+1");
    ASSERT_TRUE(failure.starts_with("Erreur : Erreur dans la variable A")) << failure;
    for (int round = 0; round < 2; ++round) {
        driver.run(evaluate("1+1"));
        EXPECT_EQ(driver.session.view().label_text, failure);
    }
    // The checks made before the definitions are needed still come first.
    driver.run(evaluate("(1"));
    EXPECT_EQ(driver.session.view().label_text, "Erreur : Problème de parenthèses ou syntaxe");
    write(files_.definitions, "B=2\nA=B+1\n");
    driver.run(evaluate("1+1"));
    EXPECT_NE(driver.session.view().label_text, failure);
    EXPECT_EQ(driver.session.view().label_text, fresh_label("1+1"));
}

} // namespace
} // namespace norvique

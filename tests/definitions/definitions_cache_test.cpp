// The definitions cache gives what a fresh read of the file gives, whatever happened to the
// file, and reads it again only when something happened to it.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "definitions_cache.h"
#include "definitions_file.h"
#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

// Reads a load makes of a file unchanged since the last one: none where the change watch
// can tell it is unchanged (Linux); elsewhere it cannot, so every load reads the file.
#ifdef __linux__
constexpr std::size_t kReadsWhenUnchanged = 0;
#else
constexpr std::size_t kReadsWhenUnchanged = 1;
#endif

// Everything a load gives, as one text to compare.
std::string described(const Expected<Definitions, std::string>& loaded) {
    if (!loaded) {
        return "failure: " + loaded.error();
    }
    std::string text;
    for (const auto& [name, value] : loaded.value().variables) {
        text += name + "=" + value + "\n";
    }
    for (const auto& [name, function] : loaded.value().functions) {
        text += name + "[";
        for (const std::string& param : function.params) {
            text += param + ";";
        }
        text += "]=" + function.formula + "\n";
    }
    return text;
}

// The file sits in a folder of its own, so that the folder too can be removed or replaced.
class DefinitionsCacheTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directory(folder());
        fs::create_directory(elsewhere());
    }
    fs::path folder() const { return file("defs"); }
    fs::path elsewhere() const { return file("elsewhere"); }
    fs::path definitions() const { return folder() / "VARIABLES.TXT"; }

    // Applies each change in turn: each must change what a fresh read gives, and the cache
    // must give that.
    void expect_each_change_seen(
        DefinitionsCache& cache,
        const std::vector<std::pair<const char*, std::function<void()>>>& changes) {
        for (const auto& [what, change] : changes) {
            SCOPED_TRACE(what);
            const std::string before = described(load_variables_and_functions(definitions()));
            change();
            const std::string fresh = described(load_variables_and_functions(definitions()));
            ASSERT_NE(fresh, before) << "the step changes nothing a read could show";
            EXPECT_EQ(described(cache.current()), fresh);
        }
    }
};

TEST_F(DefinitionsCacheTest, EachWayTheFileChangesIsSeen) {
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    const fs::path other_link = elsewhere() / "other-name.txt";
    const fs::path target = elsewhere() / "target.txt";
    expect_each_change_seen(
        cache, {
                   {"written in place", [&] { write(definitions(), "A=2\n"); }},
                   {"written through a hard link from another folder",
                    [&] {
                        fs::create_hard_link(definitions(), other_link);
                        std::ofstream(other_link, std::ios::app) << "B=3\n";
                    }},
                   {"truncated through that link", [&] { fs::resize_file(other_link, 0); }},
                   {"a new file renamed over it",
                    [&] {
                        write(folder() / "new.tmp", "C=4\n");
                        fs::rename(folder() / "new.tmp", definitions());
                    }},
                   {"deleted", [&] { fs::remove(definitions()); }},
                   {"created", [&] { write(definitions(), "D=5\n"); }},
                   {"renamed away", [&] { fs::rename(definitions(), folder() / "kept.txt"); }},
                   {"renamed back", [&] { fs::rename(folder() / "kept.txt", definitions()); }},
                   {"made invalid", [&] { write(definitions(), "D==5\n"); }},
                   {"replaced by a folder",
                    [&] {
                        fs::remove(definitions());
                        fs::create_directory(definitions());
                    }},
                   {"the folder replaced by a file again",
                    [&] {
                        fs::remove(definitions());
                        write(definitions(), "E=6\n");
                    }},
#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
                   {"replaced by a symbolic link",
                    [&] {
                        write(target, "F=7\n");
                        fs::create_symlink(target, folder() / "link.tmp");
                        fs::rename(folder() / "link.tmp", definitions());
                    }},
                   {"the link's target written", [&] { write(target, "F=8\n"); }},
                   {"the link's target removed", [&] { fs::remove(target); }},
                   {"the link's target created again", [&] { write(target, "F=9\n"); }},
                   {"the link replaced by a file",
                    [&] {
                        fs::remove(definitions());
                        write(definitions(), "G=10\n");
                    }},
#endif
                   {"the file written after the link", [&] { write(definitions(), "G=11\n"); }},
               });
}

TEST_F(DefinitionsCacheTest, TheFolderRemovedOrReplacedIsSeen) {
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    expect_each_change_seen(cache, {
                                       {"the folder renamed away, another put in its place",
                                        [&] {
                                            fs::rename(folder(), file("old"));
                                            fs::create_directory(folder());
                                            write(definitions(), "B=2\n");
                                        }},
                                       {"that folder removed", [&] { fs::remove_all(folder()); }},
                                       {"a folder made again with the file",
                                        [&] {
                                            fs::create_directory(folder());
                                            write(definitions(), "C=3\n");
                                        }},
                                   });
}

#ifndef _WIN32
// Permission bits: Windows has only a read-only attribute.
TEST_F(DefinitionsCacheTest, LosingReadAccessIsSeen) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    write(definitions(), "A=1\n");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    expect_each_change_seen(
        cache,
        {
            {"file made unreadable", [&] { fs::permissions(definitions(), fs::perms::none); }},
            {"file made readable", [&] { fs::permissions(definitions(), fs::perms::owner_read); }},
            {"folder made unsearchable",
             [&] { fs::permissions(folder(), fs::perms::owner_exec, fs::perm_options::remove); }},
            {"folder made searchable",
             [&] { fs::permissions(folder(), fs::perms::owner_exec, fs::perm_options::add); }},
        });
}
#endif

TEST_F(DefinitionsCacheTest, ReadsOnlyWhenTheFileMayHaveChanged) {
    write(definitions(), "A=1\n");
    write(folder() / "JOURNALISATION.TXT", "");
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    EXPECT_EQ(described(cache.current()), "A=1\n"); // its own read is no change
    std::size_t reads = 1 + kReadsWhenUnchanged;
    EXPECT_EQ(cache.reads(), reads);

    // What other files of the folder go through, an output redirected there among them.
    std::ofstream(folder() / "JOURNALISATION.TXT", std::ios::app) << "1 + 2 = 3\n";
    write(folder() / "out.txt", "Résultat : 3\n");
    fs::permissions(folder() / "out.txt", fs::perms::owner_read);
    fs::rename(folder() / "out.txt", folder() / "VARIABLES.TXT.bak");
    // Windows removes no read-only file.
    fs::permissions(folder() / "VARIABLES.TXT.bak", fs::perms::owner_write, fs::perm_options::add);
    fs::create_directory(folder() / "sub");
    write(folder() / "sub" / "VARIABLES.TXT", "B=2\n");
    fs::remove(folder() / "VARIABLES.TXT.bak");
    EXPECT_EQ(described(cache.load()), "A=1\n");
    reads += kReadsWhenUnchanged;
    EXPECT_EQ(cache.reads(), reads);

    write(definitions(), "A=2\n");
    EXPECT_EQ(described(cache.current()), "A=2\n");
    EXPECT_EQ(cache.reads(), reads + 1);
}

#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
TEST_F(DefinitionsCacheTest, ASymbolicLinkIsReadEveryTime) {
    const fs::path target = elsewhere() / "target.txt";
    write(target, "A=1\n");
    fs::create_symlink(target, definitions());
    DefinitionsCache cache(definitions());
    EXPECT_EQ(described(cache.current()), "A=1\n");
    EXPECT_EQ(described(cache.current()), "A=1\n");
    EXPECT_EQ(cache.reads(), 2U);
}
#endif

TEST_F(DefinitionsCacheTest, FailuresAreKeptLikeResults) {
    write(definitions(), "A==1\n");
    DefinitionsCache cache(definitions());
    const std::string failure = described(cache.current());
    EXPECT_EQ(failure, described(load_variables_and_functions(definitions())));
    EXPECT_EQ(failure.rfind("failure: ", 0), 0U);
    EXPECT_EQ(described(cache.current()), failure);
    EXPECT_EQ(cache.reads(), 1 + kReadsWhenUnchanged);
}

#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
TEST_F(DefinitionsCacheTest, AfterOutsideIoLooksOnlyWhenIoWasNoted) {
    // A watched file, and a link, which the watch cannot follow and is otherwise read at
    // every load.
    struct NotedCase {
        const char* name;
        fs::path loaded;  // the name the cache loads
        fs::path written; // the file that changes
        bool link;
    };
    const NotedCase cases[] = {
        {"plain file", definitions(), definitions(), false},
        {"symbolic link", folder() / "LINK.TXT", elsewhere() / "target.txt", true},
    };
    fs::create_symlink(elsewhere() / "target.txt", folder() / "LINK.TXT");
    for (const NotedCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.written, "A=1\n");
        DefinitionsCache cache(c.loaded, CacheChecks::after_outside_io);
        EXPECT_EQ(described(cache.current()), "A=1\n");

        write(c.written, "A=2\n");
        EXPECT_EQ(described(cache.current()), "A=1\n") << "no I/O since the last look";
        EXPECT_EQ(cache.reads(), 1U);

        cache.note_outside_io();
        EXPECT_EQ(described(cache.current()), "A=2\n");
        EXPECT_EQ(cache.reads(), 2U);

        cache.note_outside_io();
        EXPECT_EQ(described(cache.current()), "A=2\n");
        EXPECT_EQ(cache.reads(), c.link ? 3U : 2U) << "a noted look still reads only on change";

        write(c.written, "A=3\n");
        EXPECT_EQ(described(cache.current()), "A=2\n") << "one look per note";
        cache.note_outside_io();
        EXPECT_EQ(described(cache.current()), "A=3\n");
    }
}
#endif

} // namespace
} // namespace norvique

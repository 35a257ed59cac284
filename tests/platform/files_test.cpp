#include "files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <utility>

#ifndef _WIN32
#include "failing_system_calls.h"
#endif
#include "outcomes.h"
#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

using Files = TempFolderTest;

// Far above the files these tests read.
constexpr std::uint64_t kLimit = 64 * kMebibyte;

TEST_F(Files, ReadWholeFileGivesEveryByteOfALargeFile) {
    std::string bytes;
    for (int i = 0; i < 3'000'000; ++i) {
        bytes += static_cast<char>(i % 251);
    }
    write(file("big"), bytes);
    auto read = read_whole_file(file("big"), kLimit);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), bytes);
}

TEST_F(Files, ReadFailuresNameTheFile) {
    fs::create_directory(file("MEMOIRE.TXT"));
    auto folder = read_whole_file(file("MEMOIRE.TXT"), kLimit);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "MEMOIRE.TXT est un dossier");

#ifdef _WIN32
    for (const char* name : {"ABSENT.TXT"}) {
#else
    // Where absence is a failure, a link to nothing is absent too.
    fs::create_symlink(file("nowhere"), file("LIEN.TXT"));
    for (const char* name : {"ABSENT.TXT", "LIEN.TXT"}) {
#endif
        SCOPED_TRACE(name);
        auto absent = read_whole_file(file(name), kLimit);
        ASSERT_FALSE(absent.ok());
        EXPECT_EQ(absent.error(), std::string(name) + " : lecture impossible (fichier absent)");
    }
}

TEST_F(Files, ReadIfPresentTellsAbsenceFromAnUnreadableName) {
    const struct {
        const char* label;
        void (*make)(const fs::path&);
        std::optional<std::string> content; // nullopt: absent
        std::string failure;                // empty: no failure
    } cases[] = {
        {"nothing by that name", [](const fs::path&) {}, std::nullopt, ""},
#ifndef _WIN32
        {"link to nothing",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); },
         std::nullopt, ""},
#endif
        {"empty file", [](const fs::path& p) { write(p, ""); }, "", ""},
        {"every byte kept", [](const fs::path& p) { write(p, std::string("a\r\n\0\xFF\rb", 7)); },
         std::string("a\r\n\0\xFF\rb", 7), ""},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt,
         "V.TXT est un dossier"},
#ifndef _WIN32
        // Opening a FIFO for reading would wait for a writer forever.
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt,
         "V.TXT : lecture impossible (ce n'est pas un fichier ordinaire)"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(file("V.TXT"));
        c.make(file("V.TXT"));
        const auto read = read_file_if_present(file("V.TXT"), kLimit);
        if (!c.failure.empty()) {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), c.failure);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value(), c.content);
    }
    EXPECT_FALSE(fs::exists(file("nowhere")));
}

#ifndef _WIN32
TEST_F(Files, AFifoNamedLikeTheFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(file("MEMOIRE.TXT").c_str(), 0600), 0);
    EXPECT_FALSE(read_whole_file(file("MEMOIRE.TXT"), kLimit).ok());
    EXPECT_FALSE(append_to_file(file("MEMOIRE.TXT"), "x").ok());
    EXPECT_FALSE(truncate_file(file("MEMOIRE.TXT")).ok());
    EXPECT_FALSE(rewrite_file_atomically(file("MEMOIRE.TXT"), "x").ok());
}
#endif

TEST_F(Files, AppendCreatesThenAddsAtTheEnd) {
    EXPECT_EQ(failure_of(append_to_file(file("J.TXT"), "a\n")), std::nullopt);
    EXPECT_EQ(failure_of(append_to_file(file("J.TXT"), "b\n")), std::nullopt);
    EXPECT_EQ(content(file("J.TXT")), "a\nb\n");
}

TEST_F(Files, TruncateEmptiesOrCreates) {
    write(file("J.TXT"), "old entries\n");
    EXPECT_EQ(failure_of(truncate_file(file("J.TXT"))), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(file("J.TXT")));
    EXPECT_EQ(content(file("J.TXT")), "");

    EXPECT_EQ(failure_of(truncate_file(file("NEW.TXT"))), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(file("NEW.TXT")));
    EXPECT_EQ(fs::file_size(file("NEW.TXT")), 0u);
}

TEST_F(Files, CreateIfAbsentLeavesAnExistingFileAlone) {
    write(file("M.TXT"), "12\n");
    EXPECT_EQ(failure_of(create_file_if_absent(file("M.TXT"))), std::nullopt);
    EXPECT_EQ(content(file("M.TXT")), "12\n");

    EXPECT_EQ(failure_of(create_file_if_absent(file("NEW.TXT"))), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(file("NEW.TXT")));
}

TEST_F(Files, CreateWithContentWritesExactlyTheBytesUnderTheUsualPermissions) {
#ifndef _WIN32
    const mode_t previous = ::umask(027);
#endif
    const std::string cases[] = {"", "' une ligne\r\nA=1\n", std::string("\0\xFF", 2)};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const fs::path path = file("NEW" + std::to_string(i));
        ASSERT_EQ(creation_of(create_file_with_content(path, cases[i])), CreateOutcome::created);
        EXPECT_EQ(content(path), cases[i]);
#ifndef _WIN32
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
        EXPECT_EQ(entry_count(), i + 1); // no temporary file left behind
    }
#ifndef _WIN32
    ::umask(previous);
#endif
}

TEST_F(Files, CreateWithContentLeavesWhateverIsThereUntouched) {
    const struct {
        const char* label;
        void (*make)(const fs::path&);
    } cases[] = {
        {"file", [](const fs::path& p) { write(p, "A=1"); }},
        {"empty file", [](const fs::path& p) { write(p, ""); }},
        {"folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             write(p / "inside", "kept");
         }},
#ifndef _WIN32
        {"link to nothing",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(file("V.TXT"));
        c.make(file("V.TXT"));
        const auto before = fs::symlink_status(file("V.TXT")).type();
        const std::string old = fs::is_regular_file(file("V.TXT")) ? content(file("V.TXT")) : "";
        EXPECT_EQ(creation_of(create_file_with_content(file("V.TXT"), "new")),
                  CreateOutcome::already_exists);
        EXPECT_EQ(fs::symlink_status(file("V.TXT")).type(), before);
        if (fs::is_regular_file(file("V.TXT"))) {
            EXPECT_EQ(content(file("V.TXT")), old);
        }
        if (fs::is_directory(file("V.TXT"))) {
            EXPECT_EQ(content(file("V.TXT") / "inside"), "kept");
        }
        EXPECT_EQ(entry_count(), 1u);
    }
    EXPECT_FALSE(fs::exists(file("nowhere")));
}

TEST_F(Files, CreateWithContentFailsWhereNoFileCanBeMadeAndLeavesNothing) {
    EXPECT_EQ(failure_of(create_file_with_content(file("absent") / "V.TXT", "x")),
              "V.TXT : création impossible (fichier absent)");
    EXPECT_EQ(entry_count(), 0u);
#ifndef _WIN32
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(creation_of(create_file_with_content(file("V.TXT"), "x")), std::nullopt);
    EXPECT_EQ(entry_count(), 0u);
#endif
}

TEST_F(Files, WritesIntoAFolderNamedLikeTheFileFailAndLeaveItIntact) {
    fs::create_directory(file("JOURNALISATION.TXT"));
    write(file("JOURNALISATION.TXT") / "inside", "kept");
    EXPECT_EQ(failure_of(append_to_file(file("JOURNALISATION.TXT"), "x")),
              "JOURNALISATION.TXT est un dossier");
    EXPECT_EQ(failure_of(truncate_file(file("JOURNALISATION.TXT"))),
              "JOURNALISATION.TXT est un dossier");
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("JOURNALISATION.TXT"), "x")),
              "JOURNALISATION.TXT est un dossier");
    EXPECT_EQ(content(file("JOURNALISATION.TXT") / "inside"), "kept");
    EXPECT_EQ(entry_count(), 1u);
}

TEST_F(Files, RewriteReplacesEverythingAndLeavesNoTemporaryFile) {
    write(file("M.TXT"), "0.6666666666666666\nline two\n");
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("M.TXT"), "7\n")), std::nullopt);
    EXPECT_EQ(content(file("M.TXT")), "7\n");
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("NEW.TXT"), "new\n")), std::nullopt);
    EXPECT_EQ(content(file("NEW.TXT")), "new\n");
    EXPECT_EQ(entry_count(), 2u);
}

// Permission bits, symbolic links and the system-call seam are the POSIX helpers' own.
#ifndef _WIN32
TEST_F(Files, RewriteKeepsThePermissionBits) {
    write(file("M.TXT"), "old\n");
    ASSERT_EQ(::chmod(file("M.TXT").c_str(), 0640), 0);
    ASSERT_EQ(failure_of(rewrite_file_atomically(file("M.TXT"), "new\n")), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(file("M.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Files, RewriteThroughASymbolicLinkReplacesItsTarget) {
    fs::create_directory(file("real"));
    write(file("real") / "M.TXT", "old\n");
    fs::create_symlink(file("real") / "M.TXT", file("M.TXT"));
    ASSERT_EQ(failure_of(rewrite_file_atomically(file("M.TXT"), "new\n")), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(file("M.TXT")));
    EXPECT_EQ(content(file("real") / "M.TXT"), "new\n");
}

// Whatever the user running the program, an access the system refuses is reported as
// such, and nothing is changed.
TEST_F(Files, ARefusedAccessIsReportedAsSuch) {
    using Call = FailingSystemCalls::Call;
    const struct {
        const char* label;
        Call refused;
        std::optional<std::string> (*run)(const fs::path&);
        const char* failure;
    } cases[] = {
        {"read", Call::open,
         [](const fs::path& p) { return failure_of(read_whole_file(p, kLimit)); },
         "M.TXT : lecture impossible (accès refusé)"},
        {"read if present", Call::open,
         [](const fs::path& p) { return failure_of(read_file_if_present(p, kLimit)); },
         "M.TXT : lecture impossible (accès refusé)"},
        {"append", Call::open, [](const fs::path& p) { return failure_of(append_to_file(p, "x")); },
         "M.TXT : écriture impossible (accès refusé)"},
        {"truncate", Call::open, [](const fs::path& p) { return failure_of(truncate_file(p)); },
         "M.TXT : écriture impossible (accès refusé)"},
        {"create if absent", Call::open,
         [](const fs::path& p) {
             return failure_of(create_file_if_absent(p.parent_path() / "N.TXT"));
         },
         "N.TXT : création impossible (accès refusé)"},
        {"create with content", Call::mkostemp,
         [](const fs::path& p) {
             return failure_of(create_file_with_content(p.parent_path() / "N.TXT", "x"));
         },
         "N.TXT : création impossible (accès refusé)"},
        {"rewrite", Call::mkostemp,
         [](const fs::path& p) { return failure_of(rewrite_file_atomically(p, "7\n")); },
         "M.TXT : écriture impossible (accès refusé)"},
    };
    write(file("M.TXT"), "12\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FailingSystemCalls calls;
        calls.fail(c.refused, EACCES);
        EXPECT_EQ(c.run(file("M.TXT")), c.failure);
        EXPECT_EQ(content(file("M.TXT")), "12\n");
        EXPECT_EQ(entry_count(), 1u);
    }
}

TEST_F(Files, AReadOnlyFolderRefusesWritesAndKeepsTheOldContent) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    write(file("M.TXT"), "12\n");
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("M.TXT"), "7\n")),
              "M.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(failure_of(append_to_file(file("J.TXT"), "x")),
              "J.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(content(file("M.TXT")), "12\n");
    EXPECT_EQ(entry_count(), 1u);
}
#endif

TEST(SizeText, WholeUnitsOfTenAndMoreOneDecimalBelow) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 octets"},
        {1023, "1023 octets"},
        {1024, "1 Ko"},
        {1536, "1,5 Ko"},
        {kMebibyte, "1 Mo"},
        {64 * kMebibyte, "64 Mo"},
        {40ull << 30, "40 Go"},
        {(1ull << 30) * 19 / 10 - 1, "1,8 Go"}, // cut, never shown larger than it is
        {~0ull, "15 Eo"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(size_text(bytes), text) << bytes;
    }
}

// A whole-file read is bounded: a file above the bound is refused with its size before
// anything is allocated for it, so a huge sparse file costs nothing.
TEST_F(Files, AReadAboveTheBoundIsRefusedWithTheFileSize) {
    const fs::path path = file("V.TXT");
    write(path, std::string(10, 'x'));
    auto at_bound = read_whole_file(path, 10);
    ASSERT_TRUE(at_bound.ok()) << at_bound.error();
    EXPECT_EQ(at_bound.value(), std::string(10, 'x'));

    write(path, std::string(11, 'x'));
    EXPECT_EQ(failure_of(read_whole_file(path, 10)),
              "V.TXT est trop grand (11 octets) : la limite est de 10 octets");

    fs::resize_file(path, 40ull << 30); // sparse: no block is written
    const std::string refused = "V.TXT est trop grand (40 Go) : la limite est de 64 Mo";
    EXPECT_EQ(failure_of(read_whole_file(path, 64 * kMebibyte)), refused);
    EXPECT_EQ(failure_of(read_file_if_present(path, 64 * kMebibyte)), refused);
}

#ifndef _WIN32
// Nothing is ever created through a symbolic link to nothing: where it points may be
// another folder altogether.
TEST_F(Files, NoFileIsCreatedThroughALinkToNothing) {
    fs::create_directory(file("elsewhere"));
    const fs::path target = file("elsewhere") / "J.TXT";
    const fs::path link = file("J.TXT");
    fs::create_symlink(target, link);
    const std::string refused =
        "J.TXT : écriture impossible (lien symbolique vers un fichier absent)";
    EXPECT_EQ(failure_of(append_to_file(link, "1+1 = 2\n")), refused);
    EXPECT_EQ(failure_of(truncate_file(link)), refused);
    EXPECT_EQ(failure_of(rewrite_file_atomically(link, "\n\n\n\n\n")), refused);
    EXPECT_EQ(failure_of(create_file_if_absent(link)), std::nullopt); // something is there
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(file("elsewhere")));

    // Through a link to an existing file, the file is written.
    write(target, "a\n");
    EXPECT_EQ(failure_of(append_to_file(link, "b\n")), std::nullopt);
    EXPECT_EQ(content(target), "a\nb\n");
}

// Another writer appended between this append's open and its write, which then failed
// part-way: the cut-back removes this append's bytes and keeps the other's.
TEST_F(Files, TheCutBackKeepsWhatAnotherWriterAppended) {
    const fs::path journal = file("J.TXT");
    write(journal, "1+1 = 2\n");
    FailingSystemCalls calls;
    calls.before_next_write(
        [&] { std::ofstream(journal, std::ios::binary | std::ios::app) << "2*3 = 6\n"; });
    calls.fail_writes_after(4, ENOSPC);
    EXPECT_EQ(failure_of(append_to_file(journal, "10/4 = 2,5\n")),
              "J.TXT : écriture impossible (disque plein)");
    EXPECT_EQ(calls.bytes_written(), 4u);
    EXPECT_EQ(content(journal), "1+1 = 2\n2*3 = 6\n");
}

// A file its permission bits protect is not replaced, although the folder would allow the
// rename; through the seam, as root too.
TEST_F(Files, AWriteProtectedFileIsNotRewritten) {
    const fs::path path = file("M.TXT");
    write(path, "12\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    {
        FailingSystemCalls calls;
        calls.refuse_writing_to(path.string());
        EXPECT_EQ(failure_of(rewrite_file_atomically(path, "7\n")),
                  "M.TXT : écriture impossible (accès refusé)");
    }
    EXPECT_EQ(content(path), "12\n");
    EXPECT_EQ(entry_count(), 1u);
    if (::geteuid() != 0) { // the bits themselves, where they bind
        EXPECT_EQ(failure_of(rewrite_file_atomically(path, "7\n")),
                  "M.TXT : écriture impossible (accès refusé)");
        EXPECT_EQ(content(path), "12\n");
    }
}

// The new file has the old one's owner and group, or the rewrite does not happen: it never
// hands another user's file to the one who rewrites it.
TEST_F(Files, ARewriteKeepsTheOwnerOrIsRefused) {
    const fs::path path = file("M.TXT");
    write(path, "12\n");
    {
        FailingSystemCalls calls;
        calls.fail(FailingSystemCalls::Call::fchown, EPERM);
        EXPECT_EQ(failure_of(rewrite_file_atomically(path, "7\n")),
                  "M.TXT : écriture impossible (accès refusé)");
    }
    EXPECT_EQ(content(path), "12\n");
    EXPECT_EQ(entry_count(), 1u);

    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4242 : ::geteuid();
    const gid_t group = root ? 4343 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ASSERT_EQ(failure_of(rewrite_file_atomically(path, "7\n")), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(content(path), "7\n");
}
#endif

// What an interrupted rewrite leaves is its temporary: the file's name, a point and six
// letters or digits. Only those, only regular files, only this user's, are removed.
TEST_F(Files, LeftoverTemporariesOfTheFileAreRemovedAndNothingElse) {
    const fs::path path = file("M.TXT");
    write(path, "12\n");
    for (const char* name : {"M.TXT.a1B2c3", "M.TXT.zzzzzz"}) {
        write(file(name), "half");
    }
    const char* kept[] = {"M.TXT.abc12",  "M.TXT.abc1234", "M.TXT.ab-123",
                          "N.TXT.abc123", "M.TXT.old",     "M.TXTabcdef1"};
    for (const char* name : kept) {
        write(file(name), "mine");
    }
    fs::create_directory(file("M.TXT.folder"));
#ifndef _WIN32
    fs::create_symlink(file("N.TXT.abc123"), file("M.TXT.LINK01"));
    if (::geteuid() == 0) {
        write(file("M.TXT.other1"), "another user's");
        ASSERT_EQ(::chown(file("M.TXT.other1").c_str(), 4242, 4242), 0);
    }
#endif
    const std::size_t before = entry_count();
    {
        auto lock = lock_folder_of(path);
        ASSERT_TRUE(lock.ok()) << lock.error();
        remove_leftover_temporaries(path, lock.value());
    }
    EXPECT_EQ(entry_count(), before - 2);
    EXPECT_FALSE(fs::exists(file("M.TXT.a1B2c3")));
    EXPECT_FALSE(fs::exists(file("M.TXT.zzzzzz")));
    for (const char* name : kept) {
        EXPECT_EQ(content(file(name)), "mine") << name;
    }
    EXPECT_EQ(content(path), "12\n");
}

} // namespace
} // namespace norvique

#include "files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#endif

#include <fstream>
#include <utility>

#include "failing_system_calls.h"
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

// Permission bits and symbolic links are the POSIX helpers' own.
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

#endif

// Whatever the user running the program, an access the system refuses is reported as
// such, and nothing is changed.
TEST_F(Files, ARefusedAccessIsReportedAsSuch) {
    using Call = FailingSystemCalls::Call;
    // The calls refused, Call::count where there is no second one.
    const struct {
        const char* label;
        Call refused[2];
        std::optional<std::string> (*run)(const fs::path&);
        const char* failure;
    } cases[] = {
        {"read",
         {Call::open, Call::count},
         [](const fs::path& p) { return failure_of(read_whole_file(p, kLimit)); },
         "M.TXT : lecture impossible (accès refusé)"},
        {"read if present",
         {Call::open, Call::count},
         [](const fs::path& p) { return failure_of(read_file_if_present(p, kLimit)); },
         "M.TXT : lecture impossible (accès refusé)"},
        {"append",
         {Call::open, Call::count},
         [](const fs::path& p) { return failure_of(append_to_file(p, "x")); },
         "M.TXT : écriture impossible (accès refusé)"},
        {"truncate",
         {Call::open, Call::count},
         [](const fs::path& p) { return failure_of(truncate_file(p)); },
         "M.TXT : écriture impossible (accès refusé)"},
        {"create if absent",
         {Call::open, Call::count},
         [](const fs::path& p) {
             return failure_of(create_file_if_absent(p.parent_path() / "N.TXT"));
         },
         "N.TXT : création impossible (accès refusé)"},
        {"create with content",
         {Call::mkostemp, Call::count},
         [](const fs::path& p) {
             return failure_of(create_file_with_content(p.parent_path() / "N.TXT", "x"));
         },
         "N.TXT : création impossible (accès refusé)"},
        // Neither a temporary file next to it nor the file itself to write in place.
        {"rewrite",
         {Call::mkostemp, Call::open},
         [](const fs::path& p) { return failure_of(rewrite_file_atomically(p, "7\n")); },
         "M.TXT : écriture impossible (accès refusé)"},
    };
    write(file("M.TXT"), "12\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FailingSystemCalls calls;
        for (const Call refused : c.refused) {
            if (refused != Call::count) {
                calls.fail(refused, EACCES);
            }
        }
        EXPECT_EQ(c.run(file("M.TXT")), c.failure);
        EXPECT_EQ(content(file("M.TXT")), "12\n");
        EXPECT_EQ(entry_count(), 1u);
    }
}

#ifndef _WIN32
// A folder that takes no new name (mode 555): a file the user may write is rewritten in
// place; a file that is not there cannot be made, nor can one be written that may not be.
TEST_F(Files, AReadOnlyFolderTakesNoNewFileButItsWritableFilesAreRewritten) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    write(file("M.TXT"), "12\n0.5\n\n\n\nsixth line\n");
    write(file("R.TXT"), "12\n");
    ASSERT_EQ(::chmod(file("M.TXT").c_str(), 0640), 0);
    ASSERT_EQ(::chmod(file("R.TXT").c_str(), 0444), 0);
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    struct stat before {};
    ASSERT_EQ(::stat(file("M.TXT").c_str(), &before), 0);
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("M.TXT"), "7\n")), std::nullopt);
    EXPECT_EQ(content(file("M.TXT")), "7\n");
    struct stat after {};
    ASSERT_EQ(::stat(file("M.TXT").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    EXPECT_EQ(failure_of(rewrite_file_atomically(file("R.TXT"), "7\n")),
              "R.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(content(file("R.TXT")), "12\n");
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("N.TXT"), "7\n")),
              "N.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(failure_of(append_to_file(file("J.TXT"), "x")),
              "J.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(entry_count(), 2u);
}

#endif

// The same through the seam, as root too; and each failure of the rewrite in place leaves
// the old content byte for byte, even after part of the new one was written over it.
TEST_F(Files, ARewriteInPlaceThatFailsPutsTheOldContentBack) {
    using Call = FailingSystemCalls::Call;
    const fs::path path = file("M.TXT");
    const std::string old = "12\n0.5\n\n\n\nsixth line\n";
    write(path, old);
    {
        FailingSystemCalls calls;
        calls.fail(Call::mkostemp, EACCES);
        EXPECT_EQ(failure_of(rewrite_file_atomically(path, "7\n")), std::nullopt);
        EXPECT_EQ(content(path), "7\n");
    }
    const struct {
        const char* label;
        void (*arrange)(FailingSystemCalls&);
        const char* failure;
    } cases[] = {
        {"a full disk after three bytes",
         [](FailingSystemCalls& c) { c.fail_one_write_after(3, ENOSPC); },
         "M.TXT : écriture impossible (disque plein)"},
        {"the flush", [](FailingSystemCalls& c) { c.fail(Call::fsync, EIO); },
         "M.TXT : écriture impossible (erreur d'entrée-sortie)"},
        {"the old content unreadable", [](FailingSystemCalls& c) { c.fail(Call::read, EIO); },
         "M.TXT : écriture impossible (erreur d'entrée-sortie)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(path, old);
        FailingSystemCalls calls;
        calls.fail(Call::mkostemp, EACCES);
        c.arrange(calls);
        EXPECT_EQ(
            failure_of(rewrite_file_atomically(path, "1234567890\n\n\n\n\nlonger than the old\n")),
            c.failure);
        EXPECT_EQ(content(path), old);
        EXPECT_EQ(entry_count(), 1u);
    }
}

// A full disk or a write cut short, at any step of a write: the file is as it was, whole,
// and nothing is left beside it.
TEST_F(Files, AFullDiskOrAShortWriteLeavesTheFileAsItWas) {
    using Call = FailingSystemCalls::Call;
    const struct {
        const char* label;
        void (*arrange)(FailingSystemCalls&);
        std::optional<std::string> (*run)(const fs::path& folder);
        const char* failure;
    } cases[] = {
        {"append, full at once", [](FailingSystemCalls& c) { c.fail_writes_after(0, ENOSPC); },
         [](const fs::path& f) { return failure_of(append_to_file(f / "J.TXT", "2*3 = 6\n")); },
         "J.TXT : écriture impossible (disque plein)"},
        {"append, short write then full",
         [](FailingSystemCalls& c) { c.fail_writes_after(3, ENOSPC); },
         [](const fs::path& f) { return failure_of(append_to_file(f / "J.TXT", "2*3 = 6\n")); },
         "J.TXT : écriture impossible (disque plein)"},
        {"rewrite, short write then full",
         [](FailingSystemCalls& c) { c.fail_writes_after(2, ENOSPC); },
         [](const fs::path& f) {
             return failure_of(rewrite_file_atomically(f / "M.TXT", "7\n8\n"));
         },
         "M.TXT : écriture impossible (disque plein)"},
        {"rewrite, the flush", [](FailingSystemCalls& c) { c.fail(Call::fsync, EIO); },
         [](const fs::path& f) { return failure_of(rewrite_file_atomically(f / "M.TXT", "7\n")); },
         "M.TXT : écriture impossible (erreur d'entrée-sortie)"},
        {"rewrite, the rename refused", [](FailingSystemCalls& c) { c.fail(Call::rename, EACCES); },
         [](const fs::path& f) { return failure_of(rewrite_file_atomically(f / "M.TXT", "7\n")); },
         "M.TXT : écriture impossible (accès refusé)"},
        {"create with content, short write then full",
         [](FailingSystemCalls& c) { c.fail_writes_after(1, ENOSPC); },
         [](const fs::path& f) {
             return failure_of(create_file_with_content(f / "N.TXT", "A=1\n"));
         },
         "N.TXT : création impossible (disque plein)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(file("J.TXT"), "1+1 = 2\n");
        write(file("M.TXT"), "12\n0.5\n");
        {
            FailingSystemCalls calls;
            c.arrange(calls);
            EXPECT_EQ(c.run(folder_), c.failure);
        }
        EXPECT_EQ(content(file("J.TXT")), "1+1 = 2\n");
        EXPECT_EQ(content(file("M.TXT")), "12\n0.5\n");
        EXPECT_EQ(entry_count(), 2u);
    }
}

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

#ifdef _WIN32
    // Wine writes every byte of a grown file: a size just above the limit, not a disk's worth.
    fs::resize_file(path, 65ull << 20);
    const std::string refused = "V.TXT est trop grand (65 Mo) : la limite est de 64 Mo";
#else
    fs::resize_file(path, 40ull << 30); // sparse: no block is written
    const std::string refused = "V.TXT est trop grand (40 Go) : la limite est de 64 Mo";
#endif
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

#endif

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

#ifndef _WIN32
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

// Symbolic links named like the journal or the memory file, in a folder others may write
// to: one that another user made is not followed for writing (it could lead to any file of
// the user's), one of the user's own or of root's is. Links of another user are made for
// real by root, and told through the seam otherwise.
TEST_F(Files, WritesFollowOnlyTheUsersOwnLinksOrRoots) {
    fs::create_directory(file("mine"));
    const fs::path victim = file("mine") / "precious.txt";
    const fs::path journal = file("JOURNALISATION.TXT");
    const fs::path memory = file("MEMOIRE.TXT");
    const struct {
        const char* label;
        std::optional<std::string> (*run)(const fs::path&);
    } writes[] = {
        {"append", [](const fs::path& p) { return failure_of(append_to_file(p, "1+1 = 2\n")); }},
        {"truncate", [](const fs::path& p) { return failure_of(truncate_file(p)); }},
        {"rewrite",
         [](const fs::path& p) { return failure_of(rewrite_file_atomically(p, "\n\n\n3\n\n")); }},
    };
    const bool root = ::geteuid() == 0;
    for (const bool through_seam : {true, false}) {
        if (!through_seam && !root) {
            continue; // only root can give a link to another user
        }
        for (const auto& w : writes) {
            for (const char* shape : {"to the file", "to an own link to the file"}) {
                SCOPED_TRACE(std::string(w.label) + ", " + shape +
                             (through_seam ? ", seam" : ", real"));
                write(victim, "keep me\n");
                fs::remove(journal);
                fs::remove(file("step"));
                if (std::string_view(shape) == "to the file") {
                    fs::create_symlink(victim, journal);
                } else { // the user's own link leads to the other user's one
                    fs::create_symlink(file("step"), journal);
                    fs::create_symlink("mine/precious.txt", file("step"));
                }
                const fs::path foreign = fs::is_symlink(file("step")) ? file("step") : journal;
                std::optional<FailingSystemCalls> calls;
                if (through_seam) {
                    calls.emplace();
                    calls->link_owned_by(foreign.string(), 4242);
                } else {
                    ASSERT_EQ(::lchown(foreign.c_str(), 4242, 4242), 0);
                }
                EXPECT_EQ(w.run(journal),
                          "JOURNALISATION.TXT : écriture impossible (accès refusé)");
                calls.reset();
                EXPECT_EQ(content(victim), "keep me\n");
                EXPECT_TRUE(fs::is_symlink(journal));
            }
        }
    }

    // The user's own links (and root's, when root runs the tests) are followed as before,
    // relative ones from their own folder.
    for (const auto& w : writes) {
        SCOPED_TRACE(w.label);
        write(victim, "a\n");
        fs::remove(memory);
        fs::create_symlink("mine/precious.txt", memory);
        EXPECT_EQ(w.run(memory), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(memory));
        EXPECT_NE(content(victim), "a\n");
    }
}

// An open or a read that another program's lock or lease turns away (EWOULDBLOCK) has its
// own reason, and a failure says whether it may pass if the read is simply tried again.
TEST_F(Files, AReadFailureTellsWhetherItIsTransient) {
    using Call = FailingSystemCalls::Call;
    const fs::path path = file("V.TXT");
    write(path, "A=1\n");
    const struct {
        const char* label;
        Call call;
        int error;
        const char* failure;
        bool transient;
    } cases[] = {
        {"lease at the open", Call::open, EWOULDBLOCK,
         "V.TXT : lecture impossible (fichier verrouillé par un autre programme, réessayez)", true},
        {"lock at the read", Call::read, EAGAIN,
         "V.TXT : lecture impossible (fichier verrouillé par un autre programme, réessayez)", true},
        {"one-off input-output error", Call::read, EIO,
         "V.TXT : lecture impossible (erreur d'entrée-sortie)", true},
        {"no descriptor left", Call::open, EMFILE,
         "V.TXT : lecture impossible (trop de fichiers ouverts)", true},
        {"refused", Call::open, EACCES, "V.TXT : lecture impossible (accès refusé)", false},
        {"a name too long", Call::open, ENAMETOOLONG, "V.TXT : lecture impossible (nom trop long)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FailingSystemCalls calls;
        calls.fail(c.call, c.error);
        const auto read = read_file_if_present_detailed(path, kLimit);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().description, c.failure);
        EXPECT_EQ(read.error().transient, c.transient);
        calls.fail(c.call, c.error);
        EXPECT_EQ(failure_of(read_whole_file(path, kLimit)), c.failure);
    }
    // What the file as it stands causes lasts until it changes.
    write(path, std::string(11, 'x'));
    const auto large = read_file_if_present_detailed(path, 10);
    ASSERT_FALSE(large.ok());
    EXPECT_FALSE(large.error().transient);
    fs::remove(path);
    fs::create_directory(path);
    const auto folder = read_file_if_present_detailed(path, kLimit);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().description, "V.TXT est un dossier");
    EXPECT_FALSE(folder.error().transient);
}

// A real write lease: while another holder has it, the read is turned away at once instead
// of waiting for the lease to be given back.
TEST_F(Files, AFileUnderAnotherHoldersLeaseIsToldLocked) {
    const fs::path path = file("V.TXT");
    write(path, "A=1\n");
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The break of the lease is told to its holder by SIGIO, which would end this process.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGIO, &ignore, &previous), 0);
    if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
        const int error = errno;
        ::close(holder);
        ::sigaction(SIGIO, &previous, nullptr);
        GTEST_SKIP() << "no leases on this file system: " << std::strerror(error);
    }
    const auto read = read_file_if_present_detailed(path, kLimit);
    ::close(holder);
    ::sigaction(SIGIO, &previous, nullptr);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().description,
              "V.TXT : lecture impossible (fichier verrouillé par un autre programme, réessayez)");
    EXPECT_TRUE(read.error().transient);
    EXPECT_EQ(read_whole_file(path, kLimit).value(), "A=1\n"); // once the lease is gone
}
#endif

// What an interrupted rewrite leaves is its temporary: a point, the file's name,
// ".norvique-tmp-" and six letters or digits. Only those, only regular files, only this
// user's, are removed; a copy the user made under any other name stays.
TEST_F(Files, LeftoverTemporariesOfTheFileAreRemovedAndNothingElse) {
    const fs::path path = file("M.TXT");
    write(path, "12\n");
    for (const char* name : {".M.TXT.norvique-tmp-a1B2c3", ".M.TXT.norvique-tmp-zzzzzz"}) {
        write(file(name), "half");
    }
    const char* kept[] = {// what a person names a copy
                          "M.TXT.backup", "M.TXT.ancien", "M.TXT.old", "M.TXT.123456",
                          "M.TXT.a1B2c3", ".M.TXT.123456", ".M.TXT.backup",
                          // near misses of the temporary's own form
                          ".M.TXT.norvique-tmp-abc12", ".M.TXT.norvique-tmp-abc1234",
                          ".M.TXT.norvique-tmp-ab-123", ".N.TXT.norvique-tmp-abc123",
                          "M.TXT.norvique-tmp-abc123", ".M.TXT.norvique-tmpabc123",
                          ".M.TXTnorvique-tmp-abc123", "..M.TXT.norvique-tmp-abc123"};
    for (const char* name : kept) {
        write(file(name), "mine");
    }
    fs::create_directory(file(".M.TXT.norvique-tmp-folder"));
#ifndef _WIN32
    fs::create_symlink(file("M.TXT.backup"), file(".M.TXT.norvique-tmp-LINK01"));
    if (::geteuid() == 0) {
        write(file(".M.TXT.norvique-tmp-other1"), "another user's");
        ASSERT_EQ(::chown(file(".M.TXT.norvique-tmp-other1").c_str(), 4242, 4242), 0);
    }
#endif
    const std::size_t before = entry_count();
    {
        auto lock = lock_folder_of(path);
        ASSERT_TRUE(lock.ok()) << lock.error();
        remove_leftover_temporaries(path, lock.value());
    }
    EXPECT_EQ(entry_count(), before - 2);
    EXPECT_FALSE(fs::exists(file(".M.TXT.norvique-tmp-a1B2c3")));
    EXPECT_FALSE(fs::exists(file(".M.TXT.norvique-tmp-zzzzzz")));
    for (const char* name : kept) {
        EXPECT_EQ(content(file(name)), "mine") << name;
    }
    EXPECT_EQ(content(path), "12\n");
}

} // namespace
} // namespace norvique

#include "memory_file.h"

#include <gtest/gtest.h>

// POSIX: the system-call seam, iconv codesets and "\n" line ends; the Windows rules are in
// windows_test.cpp.
#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include "failing_system_calls.h"
#include "outcomes.h"
#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

using Memory = TempFolderTest;

TEST_F(Memory, StoringRewritesTheFileLineBySlot) {
    struct Case {
        std::string before;
        int slot;
        std::string text;
        std::string after;
    };
    const Case cases[] = {
        {"12\n\n", 4, "7", "12\n\n\n7\n\n"},
        {"", 5, "0.6666666666666666", "\n\n\n\n0.6666666666666666\n"},
        {"1\n2\n3\n4\n5\n6\n7\n", 2, "x", "1\nx\n3\n4\n5\n6\n7\n"},
        {"123456789012\n", 1, "5", "5\n\n\n\n\n"},
        // A hand-edited last line without a line end stays a line of its own.
        {"a\nb", 4, "9", "a\nb\n\n9\n\n"},
        {"1\n2\n3\n4\n5\n6", 1, "0", "0\n2\n3\n4\n5\n6\n"},
        {"1\r\n2\r3\n", 4, "4", "1\n2\n3\n4\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " slot " + std::to_string(c.slot));
        write(file("MEMOIRE.TXT"), c.before);
        EXPECT_EQ(failure_of(store_in_memory(c.slot, c.text, file("MEMOIRE.TXT"))), std::nullopt);
        EXPECT_EQ(content(file("MEMOIRE.TXT")), c.after);
    }
    EXPECT_EQ(entry_count(), 1u);
}

TEST_F(Memory, ClearingLeavesExactlyFiveEmptyLines) {
    write(file("MEMOIRE.TXT"), "1\n2\n3\n4\n5\n6\n7\n");
    ASSERT_EQ(failure_of(store_in_memory(2, "1234", file("MEMOIRE.TXT"))), std::nullopt);
    EXPECT_EQ(failure_of(clear_memory_file(file("MEMOIRE.TXT"))), std::nullopt);
    EXPECT_EQ(content(file("MEMOIRE.TXT")), "\n\n\n\n\n");
}

TEST(MemorySlotsFromLines, TrimmedTextOrNothing) {
    const MemorySlots slots =
        memory_slots_from_lines({"  12  ", "", " \t\u00A0\u3000", "mot", "\u2003-1e-05\r", "6"});
    const MemorySlots expected = {"12", std::nullopt, std::nullopt, "mot", "-1e-05"};
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(memory_slots_from_lines({}), MemorySlots{});
}

TEST_F(Memory, RecallReadsTheFileAsItIsNow) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "  12  \n0.6666666666666666\n");
    EXPECT_EQ(recall_memory_slot(1, memory), "12");
    EXPECT_EQ(recall_memory_slot(2, memory), "0.6666666666666666");
    EXPECT_EQ(recall_memory_slot(3, memory), std::nullopt);
    write(memory, "  \n0.6666666666666666\n");
    EXPECT_EQ(recall_memory_slot(1, memory), std::nullopt);
    EXPECT_EQ(recall_memory_slot(0, memory), std::nullopt);
    EXPECT_EQ(recall_memory_slot(6, memory), std::nullopt);
    fs::remove(memory);
    EXPECT_EQ(recall_memory_slot(2, memory), std::nullopt);
}

TEST_F(Memory, OpeningCreatesAnAbsentFileEmptyAndReadsAnExistingOne) {
    const fs::path memory = file("MEMOIRE.TXT");
    auto created = open_memory_slots(memory);
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created.value(), MemorySlots{});
    EXPECT_TRUE(fs::is_regular_file(memory));
    EXPECT_EQ(content(memory), "");

    write(memory, "\n\nmot");
    auto read = open_memory_slots(memory);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value()[2], "mot");
    EXPECT_EQ(content(memory), "\n\nmot");
}

TEST_F(Memory, AStoreThatCannotReadChangesNothing) {
    const fs::path memory = file("MEMOIRE.TXT");
    EXPECT_EQ(failure_of(store_in_memory(1, "7", memory)),
              "MEMOIRE.TXT : lecture impossible (fichier absent)");
    EXPECT_FALSE(fs::exists(memory));

    write(memory, "12\n\xFF\n");
    EXPECT_FALSE(store_in_memory(1, "7", memory, "UTF-8").ok());
    EXPECT_FALSE(read_memory_lines(memory, "UTF-8").ok());
    EXPECT_EQ(content(memory), "12\n\xFF\n");
}

TEST_F(Memory, BadSlotsAndMultiLineTextsAreRefused) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "12\n");
    EXPECT_FALSE(store_in_memory(0, "7", memory).ok());
    EXPECT_FALSE(store_in_memory(6, "7", memory).ok());
    EXPECT_FALSE(store_in_memory(2, "7\n8", memory).ok());
    EXPECT_EQ(content(memory), "12\n");
}

TEST_F(Memory, TheFileIsInTheSystemEncoding) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "\xE9t\xE9\n");
    auto lines = read_memory_lines(memory, "ISO-8859-1");
    ASSERT_TRUE(lines.ok());
    EXPECT_EQ(lines.value(), std::vector<std::string>{"été"});

    EXPECT_EQ(failure_of(store_in_memory(2, "né", memory, "ISO-8859-1")), std::nullopt);
    EXPECT_EQ(content(memory), "\xE9t\xE9\nn\xE9\n\n\n\n");
    EXPECT_EQ(failure_of(store_in_memory(3, "5 €", memory, "ISO-8859-1")),
              "MEMOIRE.TXT : le caractère « € » n'existe pas dans l'encodage ISO-8859-1 du "
              "système");
    EXPECT_EQ(content(memory), "\xE9t\xE9\nn\xE9\n\n\n\n");
}

TEST_F(Memory, AFolderNamedLikeTheFileIsReportedAndLeftAlone) {
    const fs::path memory = file("MEMOIRE.TXT");
    fs::create_directory(memory);
    EXPECT_FALSE(open_memory_slots(memory).ok());
    EXPECT_EQ(failure_of(store_in_memory(1, "7", memory)), "MEMOIRE.TXT est un dossier");
    EXPECT_EQ(recall_memory_slot(1, memory), std::nullopt);
    EXPECT_EQ(failure_of(clear_memory_file(memory)), "MEMOIRE.TXT est un dossier");
    EXPECT_TRUE(fs::is_directory(memory));
    EXPECT_EQ(entry_count(), 1u);
}

// Every step of the rewrite can fail: the temporary file's creation, its writes, its
// permission bits, its flush, its close, the rename over the file; and where the folder
// takes no temporary file, the rewrite in place. Each time the file keeps every byte, no
// temporary file stays behind, and the cause is reported.
TEST_F(Memory, AFailedRewriteKeepsTheFileByteForByte) {
    using Call = FailingSystemCalls::Call;
    const struct {
        const char* label;
        void (*arrange)(FailingSystemCalls&);
        const char* reason;
    } cases[] = {
        {"no room for a temporary file",
         [](FailingSystemCalls& c) { c.fail(Call::mkostemp, ENOSPC); }, "disque plein"},
        {"in place, short write, then a full disk",
         [](FailingSystemCalls& c) {
             c.fail(Call::mkostemp, EACCES);
             c.fail_one_write_after(3, ENOSPC);
         },
         "disque plein"},
        {"in place, flush",
         [](FailingSystemCalls& c) {
             c.fail(Call::mkostemp, EACCES);
             c.fail(Call::fsync, EIO);
         },
         "erreur d'entrée-sortie"},
        {"write refused at once", [](FailingSystemCalls& c) { c.fail_writes_after(0, ENOSPC); },
         "disque plein"},
        {"short write, then a full disk",
         [](FailingSystemCalls& c) { c.fail_writes_after(3, ENOSPC); }, "disque plein"},
        {"permission bits", [](FailingSystemCalls& c) { c.fail(Call::fchmod, EPERM); },
         "accès refusé"},
        {"flush", [](FailingSystemCalls& c) { c.fail(Call::fsync, EIO); },
         "erreur d'entrée-sortie"},
        // The first close is that of the read that comes before the rewrite.
        {"close", [](FailingSystemCalls& c) { c.fail(Call::close, EDQUOT, 1); }, "quota dépassé"},
        {"rename", [](FailingSystemCalls& c) { c.fail(Call::rename, EACCES); }, "accès refusé"},
    };
    const fs::path memory = file("MEMOIRE.TXT");
    const std::string before = "12\r\n0.5\n\n\n\nsixth line\n";
    write(memory, before);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string failure =
            std::string("MEMOIRE.TXT : écriture impossible (") + c.reason + ")";
        {
            FailingSystemCalls calls;
            c.arrange(calls);
            EXPECT_EQ(failure_of(store_in_memory(2, "7", memory)), failure);
        }
        EXPECT_EQ(content(memory), before);
        EXPECT_EQ(entry_count(), 1u);
        {
            FailingSystemCalls calls;
            c.arrange(calls);
            if (std::string_view(c.label) == "close") {
                calls.fail(Call::close, EDQUOT); // clearing reads nothing first
            }
            EXPECT_EQ(failure_of(clear_memory_file(memory)), failure);
        }
        EXPECT_EQ(content(memory), before);
        EXPECT_EQ(entry_count(), 1u);
    }
    EXPECT_EQ(failure_of(store_in_memory(2, "7", memory)), std::nullopt);
    EXPECT_EQ(content(memory), "12\n7\n\n\n\nsixth line\n");
}

TEST_F(Memory, ARefusedAccessIsReportedAsSuch) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "12\n");
    FailingSystemCalls calls;
    // Start-up first makes sure the file exists (an open that finds it), then reads it.
    calls.fail(FailingSystemCalls::Call::open, EACCES, 1);
    EXPECT_EQ(failure_of(open_memory_slots(memory)),
              "MEMOIRE.TXT : lecture impossible (accès refusé)");
    calls.fail(FailingSystemCalls::Call::open, EACCES);
    EXPECT_EQ(failure_of(store_in_memory(1, "7", memory)),
              "MEMOIRE.TXT : lecture impossible (accès refusé)");
    EXPECT_EQ(content(memory), "12\n");
}

// A folder that takes no new file (mode 555) holding a MEMOIRE.TXT the user may write: the
// stores and RAZ M rewrite it in place; through the seam as root, by the folder's bits
// otherwise. A file the user may not write there is left as it was.
TEST_F(Memory, AReadOnlyFolderStillTakesStoresInAWritableFile) {
    const fs::path memory = file("MEMOIRE.TXT");
    const auto check = [&] {
        write(memory, "12\n0.5\n\n\n\nsixth\n");
        EXPECT_EQ(failure_of(store_in_memory(3, "7", memory)), std::nullopt);
        EXPECT_EQ(content(memory), "12\n0.5\n7\n\n\nsixth\n");
        EXPECT_EQ(recall_memory_slot(3, memory), "7");
        EXPECT_EQ(failure_of(clear_memory_file(memory)), std::nullopt);
        EXPECT_EQ(content(memory), "\n\n\n\n\n");
        EXPECT_EQ(entry_count(), 1u);
    };
    {
        FailingSystemCalls calls;
        calls.fail(FailingSystemCalls::Call::mkostemp, EACCES);
        check();
    }
    if (::geteuid() == 0) {
        return; // the folder's bits do not bind root
    }
    write(memory, "");
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    check();
    ASSERT_EQ(::chmod(memory.c_str(), 0444), 0);
    EXPECT_EQ(failure_of(store_in_memory(1, "5", memory)),
              "MEMOIRE.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(content(memory), "\n\n\n\n\n");
}

// Two windows store into their own slots many times each, at the same time: neither ever
// finds its slot older than its own last store, and the file ends with both last values.
TEST_F(Memory, TwoWindowsStoringAtOnceLoseNothing) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "\n\n\n\n\nsixth line\n");
    constexpr int kStores = 400;
    const auto window = [&](int slot) {
        int lost = 0;
        for (int k = 1; k <= kStores; ++k) {
            const auto held = recall_memory_slot(slot, memory);
            const auto expected =
                k == 1 ? std::optional<std::string>() : std::optional(std::to_string(k - 1));
            lost += held != expected ? 1 : 0;
            if (!store_in_memory(slot, std::to_string(k), memory).ok()) {
                ++lost;
            }
        }
        return lost;
    };
    pid_t children[2] = {};
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            ::_exit(window(i + 1) == 0 ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a store was lost";
    }
    const std::string last = std::to_string(kStores);
    EXPECT_EQ(content(memory), last + "\n" + last + "\n\n\n\nsixth line\n");
    EXPECT_EQ(entry_count(), 1u);
}

// A memory file far too large to be one is unreadable: no slot, no store; the description
// names its size.
TEST_F(Memory, AHugeFileIsUnreadable) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "12\n");
    fs::resize_file(memory, 8ull << 30); // sparse
    const std::string refused = "MEMOIRE.TXT est trop grand (8 Go) : la limite est de 1 Mo";
    EXPECT_EQ(failure_of(open_memory_slots(memory)), refused);
    EXPECT_EQ(failure_of(store_in_memory(1, "7", memory)), refused);
    EXPECT_EQ(recall_memory_slot(1, memory), std::nullopt);
    EXPECT_EQ(fs::file_size(memory), 8ull << 30);
    EXPECT_EQ(entry_count(), 1u);
}

// A memory file the user may not write is left byte for byte by M1 and RAZ M, as for a
// refused access; through the seam as root, by its permission bits otherwise.
TEST_F(Memory, AWriteProtectedFileIsLeftByteForByte) {
    const fs::path memory = file("MEMOIRE.TXT");
    const std::string before = "12\n0.5\n\n\n\nsixth\n";
    write(memory, before);
    ASSERT_EQ(::chmod(memory.c_str(), 0444), 0);
    const auto check = [&] {
        EXPECT_EQ(failure_of(store_in_memory(1, "7", memory)),
                  "MEMOIRE.TXT : écriture impossible (accès refusé)");
        EXPECT_EQ(failure_of(clear_memory_file(memory)),
                  "MEMOIRE.TXT : écriture impossible (accès refusé)");
        EXPECT_EQ(content(memory), before);
        EXPECT_EQ(entry_count(), 1u);
        EXPECT_EQ(recall_memory_slot(1, memory), "12");
    };
    {
        FailingSystemCalls calls;
        calls.refuse_writing_to(memory.string());
        check();
    }
    if (::geteuid() != 0) {
        check();
    }
}

// A store cut short between its temporary file and the rename (the rename fails, and so
// does the removal of the temporary, as when the window is killed) leaves that file; the
// next start removes it, and none of the copies the user keeps beside the file.
TEST_F(Memory, StartUpRemovesWhatAKilledStoreLeftAndNoCopyOfTheUsers) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "12\n");
    const char* copies[] = {"MEMOIRE.TXT.backup", "MEMOIRE.TXT.ancien", "MEMOIRE.TXT.old",
                            "MEMOIRE.TXT.123456", ".MEMOIRE.TXT.Ab12Cd"};
    for (const char* name : copies) {
        write(file(name), "kept\n");
    }
    {
        FailingSystemCalls calls;
        calls.fail(FailingSystemCalls::Call::rename, EIO);
        calls.fail(FailingSystemCalls::Call::unlink, EIO);
        EXPECT_FALSE(store_in_memory(1, "7", memory).ok());
    }
    ASSERT_EQ(entry_count(), 1 + std::size(copies) + 1); // the leftover
    auto slots = open_memory_slots(memory);
    ASSERT_TRUE(slots.ok()) << slots.error();
    EXPECT_EQ(slots.value()[0], "12");
    for (const char* name : copies) {
        EXPECT_EQ(content(file(name)), "kept\n") << name;
    }
    EXPECT_EQ(entry_count(), 1 + std::size(copies));
}

// MEMOIRE.TXT made by another user as a link to a file of the user's, in a folder others
// may write to: neither M1 nor RAZ M writes through it. As root for real, else through the
// seam.
TEST_F(Memory, AnotherUsersLinkIsNotWrittenThrough) {
    const fs::path memory = file("MEMOIRE.TXT");
    const fs::path victim = file("precious.txt");
    write(victim, "keep me\n");
    fs::create_symlink(victim, memory);
    std::optional<FailingSystemCalls> calls;
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(memory.c_str(), 4242, 4242), 0);
    } else {
        calls.emplace();
        calls->link_owned_by(memory.string(), 4242);
    }
    const std::string refused = "MEMOIRE.TXT : écriture impossible (accès refusé)";
    EXPECT_EQ(failure_of(store_in_memory(3, "7", memory)), refused);
    EXPECT_EQ(failure_of(clear_memory_file(memory)), refused);
    EXPECT_EQ(content(victim), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(memory));
}

// A link to nothing named MEMOIRE.TXT is an unreadable memory file: start-up, stores and
// RAZ M neither create its target nor replace the link.
TEST_F(Memory, ALinkToNothingIsUnreadableAndStaysALink) {
    fs::create_directory(file("elsewhere"));
    const fs::path memory = file("MEMOIRE.TXT");
    fs::create_symlink(file("elsewhere") / "MEMOIRE.TXT", memory);
    EXPECT_FALSE(open_memory_slots(memory).ok());
    EXPECT_FALSE(store_in_memory(1, "7", memory).ok());
    EXPECT_EQ(recall_memory_slot(1, memory), std::nullopt);
    EXPECT_EQ(failure_of(clear_memory_file(memory)),
              "MEMOIRE.TXT : écriture impossible (lien symbolique vers un fichier absent)");
    EXPECT_TRUE(fs::is_symlink(memory));
    EXPECT_TRUE(fs::is_empty(file("elsewhere")));
    EXPECT_EQ(entry_count(), 2u);
}

} // namespace
} // namespace norvique
#endif

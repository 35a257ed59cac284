/*
 * Checks the text of a journal entry, its appending to a file and the emptying of that file.
 * Formatting is tested on strings alone; the other tests work in a temporary folder and compare
 * the reported failure with what is left on disk. Failures come from real conditions, such as a
 * folder or link in the journal's place, or from a FailingSystemCalls object armed before the call
 * under test. The rule running through the failure cases is that a refused or cut entry leaves the
 * earlier content unchanged.
 */
#include "journal.h"

#include <gtest/gtest.h>

// POSIX: the system-call seam, iconv codesets and "\n" line ends; the Windows rules are in
// windows_test.cpp.
#ifndef _WIN32

#include <unistd.h>

#include <fstream>

#include "failing_system_calls.h"
#include "outcomes.h"
#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

TEST(JournalEntry, FormulaThenTheCanonicalValueWithADecimalComma) {
    struct Case {
        std::string formula;
        // Handed over ready-made, since journal_entry formats a result and does not evaluate the
        // formula. The kind matters: real 30.0 is written "30,0", integer 1024 stays "1024".
        Number value;
        std::string entry;
    };
    // Only the value gets a decimal comma; the formula keeps its points, as in "1.5 + 2 = 3,5".
    // 1e-05 has no point, so nothing changes there. 0.1 + 0.2 needs all 17 digits to be told from
    // 0.3. Line ends inside a formula, "\r\n" or a lone "\r", become "\n".
    const Case cases[] = {
        {"1.5 + 2", Number::real(3.5), "1.5 + 2 = 3,5\n"},
        {"2^10", Number::integer(1024), "2^10 = 1024\n"},
        {"20%*150", Number::real(30.0), "20%*150 = 30,0\n"},
        {"0.1+0.2", Number::real(0.1 + 0.2), "0.1+0.2 = 0,30000000000000004\n"},
        {"1/3", Number::real(1.0 / 3.0), "1/3 = 0,3333333333333333\n"},
        {"1/100000", Number::real(1e-05), "1/100000 = 1e-05\n"},
        {"1.5e20", Number::real(1.5e20), "1.5e20 = 1,5e+20\n"},
        {"2-7", Number::integer(-5), "2-7 = -5\n"},
        {"1+\n2", Number::integer(3), "1+\n2 = 3\n"},
        {"1+\r\n2", Number::integer(3), "1+\n2 = 3\n"},
        {"1+\r2", Number::integer(3), "1+\n2 = 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(journal_entry(c.formula, c.value), c.entry);
    }
}

using Journal = TempFolderTest;

TEST_F(Journal, EntriesAreAppendedOldestFirst) {
    const fs::path journal = file("JOURNALISATION.TXT");
    EXPECT_EQ(failure_of(log_calculation("10/4", Number::real(2.5), journal)), std::nullopt);
    // A formula of two lines gives an entry of two lines, so a line of the journal is not always a
    // whole entry.
    EXPECT_EQ(failure_of(log_calculation("1+\n2", Number::integer(3), journal)), std::nullopt);
    EXPECT_EQ(content(journal), "10/4 = 2,5\n1+\n2 = 3\n");
}

TEST_F(Journal, AnEntryTheEncodingCannotHoldLeavesTheFileAsItWas) {
    const fs::path journal = file("JOURNALISATION.TXT");
    EXPECT_EQ(failure_of(log_calculation("prix_é*2", Number::integer(4), journal, "ISO-8859-1")),
              std::nullopt);
    EXPECT_EQ(failure_of(log_calculation("prix_€*2", Number::integer(4), journal, "ISO-8859-1")),
              "JOURNALISATION.TXT : le caractère « € » n'existe pas dans l'encodage "
              "ISO-8859-1 du système");
    // "é" takes two bytes in UTF-8 but one, E9, in ISO-8859-1. The refused second entry adds
    // nothing, not even the part before the "€" that could be encoded.
    EXPECT_EQ(content(journal), "prix_\xE9*2 = 4\n");

    // With no journal yet, a refused entry must not leave an empty file behind either.
    const fs::path absent = file("OTHER.TXT");
    EXPECT_FALSE(log_calculation("€", Number::integer(1), absent, "ISO-8859-1").ok());
    EXPECT_FALSE(fs::exists(absent));
}

TEST_F(Journal, ClearingEmptiesOrCreates) {
    const fs::path journal = file("JOURNALISATION.TXT");
    EXPECT_TRUE(clear_log_file(journal));
    EXPECT_TRUE(fs::is_regular_file(journal));
    EXPECT_EQ(content(journal), "");

    // Starts from a filled file, as the first clearing only showed that a missing one is created.
    write(journal, "1+1 = 2\n");
    EXPECT_TRUE(clear_log_file(journal));
    EXPECT_EQ(content(journal), "");
}

TEST_F(Journal, AFolderNamedLikeTheJournalIsReportedAndLeftAlone) {
    const fs::path journal = file("JOURNALISATION.TXT");
    fs::create_directory(journal);
    EXPECT_EQ(failure_of(log_calculation("1+1", Number::integer(2), journal)),
              "JOURNALISATION.TXT est un dossier");
    EXPECT_EQ(failure_of(clear_log_file(journal)), "JOURNALISATION.TXT est un dossier");
    EXPECT_TRUE(fs::is_directory(journal));
}

// A write that stops part-way (a full disk, a quota, an I/O error) has already put some of
// the entry in the file: it is cut back, and the cause is reported.
TEST_F(Journal, AnEntryCutShortLeavesTheFileAsItWas) {
    // The entry "10/4 = 2,5\n" is 11 bytes long, so the cuts range from nothing written (0) to all
    // but the line end (10).
    const struct {
        std::size_t bytes_through;
        int error;
        const char* reason;
    } cases[] = {
        {0, ENOSPC, "disque plein"},
        {1, ENOSPC, "disque plein"},
        {6, EDQUOT, "quota dépassé"},
        {10, EIO, "erreur d'entrée-sortie"},
    };
    const fs::path journal = file("JOURNALISATION.TXT");
    // Mixed line ends show that the old content is kept byte for byte, not normalised.
    const std::string before = "1+1 = 2\r\n3*3 = 9\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes_through);
        write(journal, before);
        // Made anew each round, after the file is reset, and gone before the final entry, which
        // must succeed.
        FailingSystemCalls calls;
        calls.fail_writes_after(c.bytes_through, c.error);
        EXPECT_EQ(failure_of(log_calculation("10/4", Number::real(2.5), journal)),
                  std::string("JOURNALISATION.TXT : écriture impossible (") + c.reason + ")");
        EXPECT_EQ(calls.bytes_written(), c.bytes_through); // that much did reach the file
        EXPECT_EQ(content(journal), before);
    }
    // The next entry goes where the cut one would have.
    EXPECT_EQ(failure_of(log_calculation("10/4", Number::real(2.5), journal)), std::nullopt);
    EXPECT_EQ(content(journal), before + "10/4 = 2,5\n");
}

TEST_F(Journal, ARefusedAccessIsReportedAsSuch) {
    const fs::path journal = file("JOURNALISATION.TXT");
    write(journal, "1+1 = 2\n");
    FailingSystemCalls calls;
    calls.fail(FailingSystemCalls::Call::open, EACCES);
    EXPECT_EQ(failure_of(log_calculation("1+1", Number::integer(2), journal)),
              "JOURNALISATION.TXT : écriture impossible (accès refusé)");
    // Armed again so that clearing meets a refusal of its own.
    calls.fail(FailingSystemCalls::Call::open, EACCES);
    EXPECT_EQ(failure_of(clear_log_file(journal)),
              "JOURNALISATION.TXT : écriture impossible (accès refusé)");
    EXPECT_EQ(content(journal), "1+1 = 2\n");
}

TEST_F(Journal, AReadOnlyFolderIsReported) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    // Without the write bit no file can be created here, and the journal does not exist yet.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(failure_of(log_calculation("1+1", Number::integer(2), file("JOURNALISATION.TXT"))),
              "JOURNALISATION.TXT : écriture impossible (accès refusé)");
    EXPECT_FALSE(clear_log_file(file("JOURNALISATION.TXT")));
}

// A dangling JOURNALISATION.TXT link: the entry is refused with the reason, and nothing is
// created where the link points.
TEST_F(Journal, ALinkToNothingIsRefusedAndCreatesNothing) {
    // The target's folder exists, so a plain creating open would follow the link and make
    // JOURNAL.TXT there.
    fs::create_directory(file("elsewhere"));
    const fs::path journal = file("JOURNALISATION.TXT");
    fs::create_symlink(file("elsewhere") / "JOURNAL.TXT", journal);
    const std::string refused =
        "JOURNALISATION.TXT : écriture impossible (lien symbolique vers un fichier absent)";
    EXPECT_EQ(failure_of(log_calculation("1+1", Number::integer(2), journal)), refused);
    EXPECT_EQ(failure_of(clear_log_file(journal)), refused);
    EXPECT_TRUE(fs::is_symlink(journal));
    EXPECT_TRUE(fs::is_empty(file("elsewhere")));
}

// JOURNALISATION.TXT made by another user as a link to a file of the user's: neither an
// entry nor "Effacer le journal" writes through it. As root for real, else through the seam.
TEST_F(Journal, AnotherUsersLinkIsNotWrittenThrough) {
    const fs::path journal = file("JOURNALISATION.TXT");
    const fs::path victim = file("precious.txt");
    write(victim, "keep me\n");
    fs::create_symlink(victim, journal);
    // Filled only when not root, and kept outside the branch so that it lasts through both calls
    // below.
    std::optional<FailingSystemCalls> calls;
    if (::geteuid() == 0) {
        // lchown changes the owner of the link itself; chown would follow it to the victim file.
        ASSERT_EQ(::lchown(journal.c_str(), 4242, 4242), 0);
    } else {
        calls.emplace();
        calls->link_owned_by(journal.string(), 4242);
    }
    const std::string refused = "JOURNALISATION.TXT : écriture impossible (accès refusé)";
    EXPECT_EQ(failure_of(log_calculation("1+1", Number::integer(2), journal)), refused);
    EXPECT_EQ(failure_of(clear_log_file(journal)), refused);
    EXPECT_EQ(content(victim), "keep me\n");
    EXPECT_TRUE(fs::is_symlink(journal));
}

// Another window's entry, appended while this one's write was failing part-way, stays.
TEST_F(Journal, ACutShortEntryKeepsAnotherWindowsEntry) {
    const fs::path journal = file("JOURNALISATION.TXT");
    write(journal, "1+1 = 2\n");
    FailingSystemCalls calls;
    calls.before_next_write(
        [&] { std::ofstream(journal, std::ios::binary | std::ios::app) << "2*3 = 6\n"; });
    // The journal grows from 8 to 16 bytes with the other window's entry, then "10/" lands after
    // it. Only those 3 bytes may go: cutting back to the 8 bytes seen at the start would lose "2*3
    // = 6".
    calls.fail_writes_after(3, ENOSPC);
    EXPECT_FALSE(log_calculation("10/4", Number::real(2.5), journal).ok());
    EXPECT_EQ(content(journal), "1+1 = 2\n2*3 = 6\n");
}

} // namespace
} // namespace norvique
#endif

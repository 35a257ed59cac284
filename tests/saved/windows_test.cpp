// The memory file and the journal as a Windows user's Notepad reads them: CRLF after each
// line and the ANSI code page (cp1252 on a French Windows, where "€" is byte 0x80).

#ifdef _WIN32

#include <gtest/gtest.h>

#include <filesystem>

#include "journal.h"
#include "memory_file.h"
#include "outcomes.h"
#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

using WindowsSaved = TempFolderTest;

TEST_F(WindowsSaved, TheMemoryFileIsCp1252WithCrlf) {
    const fs::path memory = file("MEMOIRE.TXT");
    write(memory, "12\n\xE9t\xE9\r\n");
    auto slots = open_memory_slots(memory);
    ASSERT_TRUE(slots.ok()) << slots.error();
    EXPECT_EQ(slots.value()[1], "été");

    EXPECT_EQ(failure_of(store_in_memory(4, "5 €", memory)), std::nullopt);
    EXPECT_EQ(content(memory), "12\r\n\xE9t\xE9\r\n\r\n5 \x80\r\n\r\n");
    EXPECT_EQ(recall_memory_slot(4, memory), "5 €");

    // Outside cp1252: refused, the file byte for byte as it was.
    EXPECT_EQ(failure_of(store_in_memory(1, "\u03A9", memory)),
              "MEMOIRE.TXT : le caractère « \u03A9 » n'existe pas dans l'encodage CP1252 du "
              "système");
    EXPECT_EQ(content(memory), "12\r\n\xE9t\xE9\r\n\r\n5 \x80\r\n\r\n");

    EXPECT_EQ(failure_of(clear_memory_file(memory)), std::nullopt);
    EXPECT_EQ(content(memory), "\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(WindowsSaved, TheJournalIsCp1252WithCrlf) {
    const fs::path journal = file("JOURNALISATION.TXT");
    EXPECT_EQ(failure_of(log_calculation("prix_€*2", Number::integer(4), journal)), std::nullopt);
    EXPECT_EQ(failure_of(log_calculation("1+\n2", Number::real(3.5), journal)), std::nullopt);
    EXPECT_EQ(content(journal), "prix_\x80*2 = 4\r\n1+\r\n2 = 3,5\r\n");

    EXPECT_FALSE(log_calculation("\u03A9*2", Number::integer(4), journal).ok());
    EXPECT_EQ(content(journal), "prix_\x80*2 = 4\r\n1+\r\n2 = 3,5\r\n");
}

} // namespace
} // namespace norvique

#endif

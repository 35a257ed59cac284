// What the platform layer does on Windows: CRLF line ends, the ANSI code page, names
// through the wide-character API, read-only files, the folder lock, the system's Notepad.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "change_watch.h"
#include "files.h"
#include "outcomes.h"
#include "system_encoding.h"
#include "temp_folder.h"
#include "text_editor.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kLimit = 64 * kMebibyte;

TEST(WindowsLines, EndInCarriageReturnAndLineFeed) {
    EXPECT_EQ(platform_line_end(), "\r\n");
}

TEST(WindowsCodePages, HoldWhatTheCodePageHasAndNameWhatItHasNot) {
    struct Case {
        std::string codeset;
        std::string utf8;
        std::optional<std::string> bytes; // nullopt: fails with `error`
        std::string error;
    };
    const Case cases[] = {
        {"CP1252", "1,5 + 2 = 3,5 €\r\n", "1,5 + 2 = 3,5 \x80\r\n", ""},
        {"cp1252", "prix_é = 5", "prix_\xE9 = 5", ""},
        {"windows-1252", "« œ »", "\xAB \x9C \xBB", ""},
        {"CP1252", "R = 5 Ω", std::nullopt,
         "le caractère « Ω » n'existe pas dans l'encodage CP1252 du système"},
        // The system's best fit would quietly write "A".
        {"CP1252", "Ā", std::nullopt,
         "le caractère « Ā » n'existe pas dans l'encodage CP1252 du système"},
        {"CP1252", "x\u2028y", std::nullopt,
         "le caractère U+2028 n'existe pas dans l'encodage CP1252 du système"},
        {"CP1253", "R = 5 Ω", "R = 5 \xD9", ""},
        {"UTF-8", "5 Ω €", "5 Ω €", ""},
        {"CP1252", "\xFF", std::nullopt, "le texte n'est pas de l'UTF-8 valide"},
        {"ISO-8859-1", "a", std::nullopt,
         "l'encodage ISO-8859-1 du système n'est pas pris en charge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset + " " + c.utf8);
        auto encoded = encode_to_codeset(c.utf8, c.codeset);
        if (c.bytes) {
            ASSERT_TRUE(encoded.ok()) << encoded.error();
            EXPECT_EQ(encoded.value(), *c.bytes);
            auto decoded = decode_from_codeset(*c.bytes, c.codeset);
            ASSERT_TRUE(decoded.ok()) << decoded.error();
            EXPECT_EQ(decoded.value(), c.utf8);
        } else {
            ASSERT_FALSE(encoded.ok());
            EXPECT_EQ(encoded.error(), c.error);
        }
    }
}

TEST(WindowsCodePages, DecodingRefusesWhatIsNotTextThere) {
    const std::pair<std::string, std::string> cases[] = {
        {"UTF-8", "12\r\n\xE9\r\n"}, {"UTF-8", "\xE2\x82"}, {"CP932", "\x82"}};
    for (const auto& [codeset, bytes] : cases) {
        SCOPED_TRACE(codeset + " " + ::testing::PrintToString(bytes));
        EXPECT_EQ(failure_of(decode_from_codeset(bytes, codeset)),
                  "le contenu n'est pas du texte valide dans l'encodage " + codeset +
                      " du système");
    }
    EXPECT_EQ(decode_from_codeset("\xEF\xBB\xBF"
                                  "12\r\n",
                                  "UTF-8")
                  .value(),
              "12\r\n");
}

// On a French Windows (the test run starts Wine in a French locale) the journal's code page
// is cp1252: "€" fits, "Ω" is a failure, never a "?".
TEST(WindowsCodePages, TheSystemCodePageOfAFrenchWindowsIsCp1252) {
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page here is " << ::GetACP();
    }
    EXPECT_EQ(system_codeset(), "CP1252");
    EXPECT_EQ(encode_for_system("2 × 3,5 € = 7 €").value(), "2 \xD7 3,5 \x80 = 7 \x80");
    EXPECT_EQ(failure_of(encode_for_system("5 Ω")),
              "le caractère « Ω » n'existe pas dans l'encodage CP1252 du système");
    EXPECT_EQ(decode_from_system("3,5 \x80").value(), "3,5 €");
}

using WindowsFiles = TempFolderTest;

// Every helper works in a folder whose name the ANSI code page of another country could not
// hold, and the names in messages are UTF-8.
TEST_F(WindowsFiles, AFolderWithAnAccentedNameWorksThroughTheWideApi) {
    const fs::path folder = folder_ / L"Comptabilit\u00E9 2026";
    ASSERT_TRUE(fs::create_directory(folder));
    EXPECT_EQ(failure_of(append_to_file(folder / "JOURNALISATION.TXT", "1+1 = 2\r\n")),
              std::nullopt);
    EXPECT_EQ(failure_of(append_to_file(folder / "JOURNALISATION.TXT", "5 \x80\r\n")),
              std::nullopt);
    EXPECT_EQ(failure_of(rewrite_file_atomically(folder / "MEMOIRE.TXT", "7\r\n")), std::nullopt);
    EXPECT_EQ(creation_of(create_file_with_content(folder / "VARIABLES.TXT", "A=1\r\n")),
              CreateOutcome::created);
    EXPECT_EQ(failure_of(create_file_if_absent(folder / L"R\u00E9sultats.TXT")), std::nullopt);

    EXPECT_EQ(read_whole_file(folder / "JOURNALISATION.TXT", kLimit).value(),
              "1+1 = 2\r\n5 \x80\r\n");
    EXPECT_EQ(read_whole_file(folder / "MEMOIRE.TXT", kLimit).value(), "7\r\n");
    EXPECT_EQ(read_whole_file(folder / "VARIABLES.TXT", kLimit).value(), "A=1\r\n");
    {
        auto lock = lock_folder_of(folder / "VARIABLES.TXT");
        ASSERT_TRUE(lock.ok()) << lock.error();
        remove_leftover_temporaries(folder / "VARIABLES.TXT", lock.value());
    }
    // The names the system holds, read back through the wide API itself.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder_ / L"Comptabilit*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::wstring(found.cFileName), L"Comptabilit\u00E9 2026");
    EXPECT_EQ(::FindNextFileW(search, &found), 0);
    ::FindClose(search);
    EXPECT_NE(::GetFileAttributesW((folder / L"R\u00E9sultats.TXT").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(entry_count(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(folder), fs::directory_iterator())),
              4u); // no temporary left behind

    EXPECT_EQ(failure_of(read_whole_file(folder / L"Mod\u00E8le.TXT", kLimit)),
              "Modèle.TXT : lecture impossible (fichier absent)");
    fs::create_directory(folder / L"\u00C9t\u00E9.TXT");
    EXPECT_EQ(failure_of(append_to_file(folder / L"\u00C9t\u00E9.TXT", "x")),
              "Été.TXT est un dossier");
}

// A read-only file (its attribute, which binds every user) is not replaced by a rewrite,
// although the folder would allow the rename, and keeps its content.
TEST_F(WindowsFiles, AReadOnlyFileIsRefusedAndKept) {
    const fs::path path = file("MEMOIRE.TXT");
    write(path, "12\r\n");
    ASSERT_NE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const std::string refused = "MEMOIRE.TXT : écriture impossible (accès refusé)";
    EXPECT_EQ(failure_of(rewrite_file_atomically(path, "7\r\n")), refused);
    EXPECT_EQ(content(path), "12\r\n");
    EXPECT_EQ(entry_count(), 1u);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Appends and truncations of a read-only file are refused by the system itself, which Wine
// run as root does not do (it maps the attribute to permission bits, and root passes them).
TEST_F(WindowsFiles, AReadOnlyFileIsNeitherAppendedToNorTruncated) {
    const fs::path path = file("JOURNALISATION.TXT");
    write(path, "12\r\n");
    ASSERT_NE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const std::string refused = "JOURNALISATION.TXT : écriture impossible (accès refusé)";
    const HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this system lets a read-only file be opened for writing";
    }
    EXPECT_EQ(failure_of(append_to_file(path, "7\r\n")), refused);
    EXPECT_EQ(failure_of(truncate_file(path)), refused);
    EXPECT_EQ(content(path), "12\r\n");
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Two windows on one folder: the second waits for the first's lock, and says the file is
// busy rather than freezing when it is kept. The lock is the folder's, whatever the
// spelling each window has of it: another case, the "\\?\" form, the short name.
TEST_F(WindowsFiles, TheFolderLockKeepsOutAnotherHolderWhateverItsSpelling) {
    const fs::path folder = folder_ / L"Comptabilit\u00E9 partag\u00E9e 2026";
    fs::create_directory(folder);
    const fs::path path = folder / "VARIABLES.TXT";
    std::wstring upper = folder.native();
    ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    std::vector<fs::path> spellings = {path, fs::path(upper) / "VARIABLES.TXT",
                                       fs::path(L"\\\\?\\" + fs::absolute(folder).native()) /
                                           "VARIABLES.TXT"};
    wchar_t short_name[MAX_PATH];
    const DWORD length = ::GetShortPathNameW(folder.c_str(), short_name, MAX_PATH);
    if (length > 0 && length < MAX_PATH && fs::path(short_name) != folder) {
        spellings.push_back(fs::path(short_name) / "VARIABLES.TXT");
    }
    for (const fs::path& other : spellings) {
        SCOPED_TRACE(other.string());
        std::optional<std::string> other_failure;
        {
            auto held = lock_folder_of(path);
            ASSERT_TRUE(held.ok()) << held.error();
            std::thread([&] { other_failure = failure_of(lock_folder_of(other)); }).join();
        }
        EXPECT_EQ(other_failure, "VARIABLES.TXT : écriture impossible (fichier occupé)");
        std::thread([&] { other_failure = failure_of(lock_folder_of(other)); }).join();
        EXPECT_EQ(other_failure, std::nullopt);
    }
    // Another folder has a lock of its own.
    auto held = lock_folder_of(path);
    ASSERT_TRUE(held.ok()) << held.error();
    std::optional<std::string> elsewhere;
    std::thread([&] { elsewhere = failure_of(lock_folder_of(file("VARIABLES.TXT"))); }).join();
    EXPECT_EQ(elsewhere, std::nullopt);
}

// "Path not found" means the file is absent only where a folder on its way is missing. A
// file standing where a folder should be (as a name beyond the path limit) is a failure
// that says so, never "no file yet": a read would then take the definitions for empty, and
// a write would quietly do nothing.
TEST_F(WindowsFiles, APathThatCannotBeReachedIsAFailureNotAnAbsence) {
    write(file("Compta"), "a file, not a folder");
    const fs::path unreachable = file("Compta") / "VARIABLES.TXT";
    EXPECT_EQ(failure_of(read_file_if_present(unreachable, kLimit)),
              "VARIABLES.TXT : lecture impossible (chemin invalide)");
    EXPECT_EQ(failure_of(create_file_with_content(unreachable, "A=1\r\n")),
              "VARIABLES.TXT : création impossible (chemin invalide)");
    EXPECT_EQ(failure_of(rewrite_file_atomically(file("Compta") / "MEMOIRE.TXT", "7\r\n")),
              "MEMOIRE.TXT : écriture impossible (chemin invalide)");
    EXPECT_EQ(failure_of(append_to_file(file("Compta") / "JOURNALISATION.TXT", "1\r\n")),
              "JOURNALISATION.TXT : écriture impossible (chemin invalide)");
    EXPECT_EQ(content(file("Compta")), "a file, not a folder");
    // Folders that are not there, one or two levels up: the file is absent.
    for (const fs::path& absent :
         {file("Absent") / "VARIABLES.TXT", file("Absent") / "Sous-dossier" / "VARIABLES.TXT"}) {
        SCOPED_TRACE(absent.string());
        const auto read = read_file_if_present(absent, kLimit);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value(), std::nullopt);
    }
}

std::string utf8_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The system's Notepad, not the notepad.exe that a bare name would find first in the working
// folder, on the file's full path: the working folder holds the user's files, and whatever
// else lands there.
TEST_F(WindowsFiles, TheEditorIsTheSystemNotepadOnTheFilesFullPath) {
    const fs::path work = folder_ / L"Comptabilit\u00E9 2026";
    ASSERT_TRUE(fs::create_directory(work));
    write(work / "notepad.exe", "MZ");
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const auto relative = text_editor_command("VARIABLES.TXT");
    const auto absolute = text_editor_command(utf8_of(folder_ / "JOURNALISATION.TXT"));
    fs::current_path(before);

    wchar_t windows[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring expected = std::wstring(windows, length) + L"\\system32\\notepad.exe";
    ASSERT_TRUE(relative);
    ASSERT_EQ(relative->size(), 2u);
    std::wstring program =
        fs::path(std::u8string(relative->front().begin(), relative->front().end())).native();
    ::CharLowerBuffW(program.data(), static_cast<DWORD>(program.size()));
    ::CharLowerBuffW(expected.data(), static_cast<DWORD>(expected.size()));
    EXPECT_EQ(program, expected);
    EXPECT_EQ((*relative)[1], utf8_of(work / "VARIABLES.TXT"));
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->front(), relative->front());
    EXPECT_EQ(absolute->back(), utf8_of(folder_ / "JOURNALISATION.TXT"));
}

// No change notice is trusted here: the file is read anew each time.
TEST_F(WindowsFiles, TheChangeWatchAlwaysSaysMayHaveChanged) {
    const fs::path path = file("VARIABLES.TXT");
    write(path, "A=1\r\n");
    ChangeWatch watch(path);
    EXPECT_FALSE(watch.watching());
    watch.before_read();
    EXPECT_FALSE(watch.unchanged());
}

} // namespace
} // namespace norvique

#endif

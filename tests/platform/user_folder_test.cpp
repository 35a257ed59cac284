// The per-user folder of the desktop menu's calculator: where it is, and entering it.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdlib>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <optional>
#include <string>

#include "temp_folder.h"
#include "user_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
TEST(UserFilesFolder, IsBelowTheRoamingApplicationData) {
    struct Case {
        const wchar_t* app_data;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {L"C:\\Users\\ann\\AppData\\Roaming",
         fs::path(L"C:\\Users\\ann\\AppData\\Roaming\\Norvique")},
        {L"D:\\Profils\\H\u00E9l\u00E8ne", fs::path(L"D:\\Profils\\H\u00E9l\u00E8ne\\Norvique")},
        {L"\\\\serveur\\profils\\ann", fs::path(L"\\\\serveur\\profils\\ann\\Norvique")},
        // Without a drive or a server the folder would move with the working directory.
        {L"\\Users\\ann", std::nullopt},
        {L"AppData", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::u8string name = fs::path(c.app_data).u8string();
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(user_files_folder(fs::path(c.app_data)), c.folder);
    }
}

TEST(UserFilesFolder, IsTheKnownFolderOfTheSession) {
    // The system's own lookup and the variable it sets for each session agree.
    const wchar_t* app_data = ::_wgetenv(L"APPDATA");
    ASSERT_NE(app_data, nullptr);
    const auto folder = user_files_folder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(fs::path(*folder).lexically_normal(),
              (fs::path(app_data) / L"Norvique").lexically_normal());
}
#else
TEST(UserFilesFolder, FollowsTheXdgDataRules) {
    struct Case {
        const char* xdg_data_home;
        const char* home;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {"/data/ann", "/home/ann", fs::path("/data/ann/norvique")},
        {"", "/home/ann", fs::path("/home/ann/.local/share/norvique")},
        // A relative value is no value.
        {"data", "/home/ann", fs::path("/home/ann/.local/share/norvique")},
        {"./.local/share", "/home/ann", fs::path("/home/ann/.local/share/norvique")},
        {"/data/ann", "", fs::path("/data/ann/norvique")},
        {"", "", std::nullopt},
        {"", "ann", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + c.xdg_data_home + " HOME=" + c.home);
        EXPECT_EQ(user_files_folder(c.xdg_data_home, c.home), c.folder);
    }
}
#endif

class EnterFolder : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        start_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(start_);
        TempFolderTest::TearDown();
    }
    fs::path start_;
};

TEST_F(EnterFolder, CreatesTheMissingFoldersPrivateAndWorksThere) {
    const fs::path folder = file("data") / "share" / "norvique";
    const auto entered = enter_folder(folder);
    ASSERT_TRUE(entered.ok()) << entered.error();
    EXPECT_EQ(fs::current_path(), fs::canonical(folder));
#ifndef _WIN32
    for (const fs::path& made : {file("data"), file("data") / "share", folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
#endif

    // Entered again on the next start, with the user's files in it: they stay.
    write(folder / "MEMOIRE.TXT", "5\n");
    fs::current_path(start_);
    ASSERT_TRUE(enter_folder(folder).ok());
    EXPECT_EQ(content("MEMOIRE.TXT"), "5\n");
}

TEST_F(EnterFolder, TakesAFolderNameOutsideTheAnsiCodePage) {
    // "Ω" has no place in cp1252: on Windows the folder is made and entered through the
    // wide API.
    const fs::path folder = folder_ / u8"Comptabilit\u00E9 2026" / u8"\u03A9mega";
    ASSERT_TRUE(enter_folder(folder).ok());
    EXPECT_EQ(fs::current_path(), fs::canonical(folder));
    write("MEMOIRE.TXT", "5\n");
    EXPECT_EQ(content(folder / "MEMOIRE.TXT"), "5\n");
}

TEST_F(EnterFolder, SaysWhyAFolderCannotServe) {
    write(file("norvique"), "");
    const fs::path blocked = file("norvique");
    const fs::path below_a_file = file("norvique") / "inner";
    for (const fs::path& folder : {blocked, below_a_file}) {
        const auto entered = enter_folder(folder);
        ASSERT_FALSE(entered.ok()) << folder;
        const std::u8string name = folder.u8string();
        EXPECT_EQ(entered.error(), "Le dossier " + std::string(name.begin(), name.end()) +
                                       " ne peut pas servir : un fichier porte ce nom ou "
                                       "celui d'un dossier parent");
        EXPECT_EQ(fs::current_path(), start_);
    }
}

} // namespace
} // namespace norvique

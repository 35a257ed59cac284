// The per-user folder of the desktop menu's calculator: where it is, and entering it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "temp_folder.h"
#include "user_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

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
    for (const fs::path& made : {file("data"), file("data") / "share", folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }

    // Entered again on the next start, with the user's files in it: they stay.
    write(folder / "MEMOIRE.TXT", "5\n");
    fs::current_path(start_);
    ASSERT_TRUE(enter_folder(folder).ok());
    EXPECT_EQ(content("MEMOIRE.TXT"), "5\n");
}

TEST_F(EnterFolder, SaysWhyAFolderCannotServe) {
    write(file("norvique"), "");
    const fs::path blocked = file("norvique");
    const fs::path below_a_file = file("norvique") / "inner";
    for (const fs::path& folder : {blocked, below_a_file}) {
        const auto entered = enter_folder(folder);
        ASSERT_FALSE(entered.ok()) << folder;
        EXPECT_EQ(entered.error(), "Le dossier " + folder.string() +
                                       " ne peut pas servir : un fichier porte ce nom ou "
                                       "celui d'un dossier parent");
        EXPECT_EQ(fs::current_path(), start_);
    }
}

} // namespace
} // namespace norvique

// The change watch: where it watches at all, and that a change it has seen stays reported
// until the file is read again.

#include <filesystem>
#include <string>

#include "change_watch.h"
#include "temp_folder.h"

namespace norvique {
namespace {

class ChangeWatchTest : public TempFolderTest {};

// The watch is inotify's: elsewhere it never watches (see windows_test.cpp).
#ifdef __linux__
TEST_F(ChangeWatchTest, WatchesOnlyWhereEveryChangeIsSeen) {
    const struct {
        std::filesystem::path path;
        bool watching;
    } cases[] = {
        {file("VARIABLES.TXT"), true},
        {file("missing-folder") / "VARIABLES.TXT", false},
        {folder_ / ".", false},              // a folder, not a file in one
        {"/proc/self/VARIABLES.TXT", false}, // pseudo files change unannounced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(ChangeWatch(c.path).watching(), c.watching);
    }
}

TEST_F(ChangeWatchTest, AChangeStaysReportedUntilTheNextRead) {
    const std::filesystem::path path = file("VARIABLES.TXT");
    write(path, "A=1\n");
    ChangeWatch watch(path);
    ASSERT_TRUE(watch.watching());
    EXPECT_FALSE(watch.unchanged()); // never read yet
    watch.before_read();
    EXPECT_TRUE(watch.unchanged());

    write(path, "A=2\n");
    EXPECT_FALSE(watch.unchanged());
    EXPECT_FALSE(watch.unchanged()); // the events are gone, the change is not
    watch.before_read();
    EXPECT_TRUE(watch.unchanged());
}
#endif

} // namespace
} // namespace norvique

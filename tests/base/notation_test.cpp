// The written notation shared by formulas and the definitions file, and file names in
// messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_names.h"
#include "notation.h"

namespace norvique {
namespace {

TEST(Notation, DecimalCommasBecomePointsAndNothingElseMoves) {
    EXPECT_EQ(with_decimal_points("1,5+2,,5;é,"), "1.5+2..5;é.");
    EXPECT_EQ(with_decimal_points(""), "");
}

TEST(Notation, ListItemsAreTrimmedAndEmptyOnesKept) {
    const struct {
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {"", {""}},
        {"Base", {"Base"}},
        {" Base ;\tTaux\u00a0", {"Base", "Taux"}},
        {"a;;b;", {"a", "", "b", ""}},
        {";", {"", ""}},
        {"1,5; x y ", {"1,5", "x y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_list_items(c.text), c.items);
    }
}

TEST(FileNames, MessagesNameTheFileWithoutItsFolder) {
    EXPECT_EQ(shown_file_name("/tmp/x/MEMOIRE.TXT"), "MEMOIRE.TXT");
    EXPECT_EQ(shown_file_name("VARIABLES.TXT"), "VARIABLES.TXT");
    EXPECT_EQ(shown_file_name("/"), "/");
    EXPECT_EQ(file_message("dir/JOURNALISATION.TXT", "disque plein"),
              "JOURNALISATION.TXT : disque plein");
    EXPECT_EQ(file_line_message("a/VARIABLES.TXT", 3, "plus d'un signe « = »"),
              "VARIABLES.TXT, ligne 3 : plus d'un signe « = »");
}

} // namespace
} // namespace norvique

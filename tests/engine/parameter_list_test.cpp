// A function's parameters kept in one text give back every name as it was given, in order,
// whatever their number, lengths and bytes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parameter_list.h"

namespace norvique {
namespace {

// Checks that a parameter list returns its names unchanged however it was built, copied, moved or
// overwritten. Each case goes through the constructor, the gathering function and a chain of
// assignments, and every result is read back through one helper. That helper reads by index and
// compares the iterators' reading with it, so both ways of access are tested at each step.
std::vector<std::string> names_of(const ParameterList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        names.emplace_back(list[i]);
    }
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), names) << "iterated";
    return names;
}

TEST(ParameterList, GivesBackEachNameInOrder) {
    std::vector<std::string> many;
    for (int i = 0; i < 1000; ++i) {
        many.push_back(std::string("p").append(std::to_string(i * 37)));
    }
    // The explicit length keeps the null byte in "a\0b", where a plain literal would stop at it.
    // The 70,000-byte name is longer than a 16-bit length can count.
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"none", {}},
        {"one letter", {"x"}},
        {"empty names around one", {"", "a", ""}},
        {"one empty name", {""}},
        {"four names of eight bytes in all", {"ab", "cd", "e", "fgh"}},
        {"five names of one byte", {"a", "b", "c", "d", "e"}},
        {"two names of nine bytes in all", {"Base", "Taux_"}},
        {"beyond the string's own room", {"Base_longue", "Taux_réduit", "z"}},
        {"bytes a name may hold", {std::string("a\0b", 3), "é€", ";"}},
        {"a long name", {std::string(70'000, 'n'), "y"}},
        {"many", many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ParameterList list(c.names);
        EXPECT_EQ(list.size(), c.names.size());
        EXPECT_EQ(list.empty(), c.names.empty());
        EXPECT_EQ(names_of(list), c.names);
        // The callable hands over one name at a time and only reads c.names, so it can be run
        // again with the same result.
        const ParameterList gathered = ParameterList::gathered([&](auto&& take) {
            for (const std::string& name : c.names) {
                take(name);
            }
        });
        EXPECT_EQ(names_of(gathered), c.names);
        // Copies and moves hold the names on their own, whatever becomes of the first.
        ParameterList copied{"before"};
        copied = list;
        ParameterList moved(std::move(copied));
        EXPECT_EQ(names_of(moved), c.names);
        // Assigns to an object that was just moved from, which must accept new names.
        copied = ParameterList(moved);
        // Replaces the source's names, so any storage still shared with `copied` would show in the
        // check below.
        moved = ParameterList{"after", "a much longer name than fits"};
        auto& same = copied;
        // Through the reference this is a self-assignment, which must keep the names.
        copied = same;
        EXPECT_EQ(names_of(copied), c.names);
        EXPECT_EQ(names_of(ParameterList(copied)), c.names);
    }
    EXPECT_EQ(names_of(ParameterList{"Base", "Taux"}), (std::vector<std::string>{"Base", "Taux"}));
}

} // namespace
} // namespace norvique

/*
 * Checks how a text of definitions, one "name=value" or "name[params]=formula" per line, is turned
 * into tables of variables and functions, into lists of entries to show, or into a French error
 * message. The fixture gives a path in a temporary folder; a test writes exact bytes there, loads
 * them, and often hands the same bytes to the readers that take text, expecting the same result
 * from both. Loading stops at the first bad line, while the lists go on past it, so the case
 * tables hold separate expectations for the two. The remaining tests cover line numbers,
 * encodings, size and count limits, paths that cannot be read, and the creation of the default
 * file.
 */
#include "definitions_file.h"

#include <gtest/gtest.h>

#include "files.h"
#include "outcomes.h"
#include "temp_folder.h"
#include "text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvique {
namespace {

namespace fs = std::filesystem;

using Variables = std::vector<std::pair<std::string, std::string>>;

// An owning copy of one entry of the function table. The defaulted comparison lets EXPECT_EQ
// compare whole vectors of them, so a difference in name, parameters, formula or order fails the
// test.
struct Function {
    std::string name;
    std::vector<std::string> params;
    std::string formula;
    bool operator==(const Function&) const = default;
};
using Functions = std::vector<Function>;

// Copies the table in its own order into plain strings, so that comparing the result also checks
// the order of the entries and not just their presence.
Variables variables_of(const Definitions& definitions) {
    return Variables(definitions.variables.begin(), definitions.variables.end());
}

// Does for functions what variables_of does for variables. Each name, parameter and formula is
// copied into a std::string, so the result does not depend on the lifetime of the definitions it
// came from.
Functions functions_of(const Definitions& definitions) {
    Functions out;
    for (const auto& [name, function] : definitions.functions) {
        out.push_back({std::string(name),
                       std::vector<std::string>(function.params.begin(), function.params.end()),
                       function.formula});
    }
    return out;
}

// Each test works in a folder of its own, holding the files it writes byte for byte.
class DefinitionsFile : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The path is named here but nothing is created at it: the tests of an absent file and of
        // default creation rely on finding the place empty.
        path_ = file("VARIABLES.TXT");
    }
    void TearDown() override {
        // RefusedAccessIsUnreadable takes the read bits away, so the owner's rights are given back
        // before the base class tears the folder down. The error_code overload keeps a path with
        // no file behind it from throwing; the error itself is ignored on purpose.
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        TempFolderTest::TearDown();
    }

    // This one-argument form hides the two-argument write of the base class, so a test that writes
    // to another path has to call TempFolderTest::write by its full name.
    void write(const std::string& bytes) { TempFolderTest::write(path_, bytes); }

    // The lists of one reading with their lines are the lists of the two readers, and each
    // entry is what its line holds left of its first "=".
    void expect_same_lists(const std::vector<std::string>& heads,
                           const std::vector<std::string>& names) const {
        // One call gives both lists, each with its names and the lines to show; they are held
        // against the expectations that the callers also apply to the two separate readers.
        const DefinitionLists lists = load_definition_lists(path_);
        EXPECT_EQ(lists.functions.names(), heads);
        EXPECT_EQ(lists.variables.names(), names);
        const std::vector<std::string> function_lines = lists.functions.shown_lines();
        const std::vector<std::string> variable_lines = lists.variables.shown_lines();
        // The loops below index the lines by the positions of the expected entries, so the sizes
        // must agree first. A failed ASSERT returns from this helper alone; the calling test goes
        // on with its next statement.
        ASSERT_EQ(function_lines.size(), heads.size());
        ASSERT_EQ(variable_lines.size(), names.size());
        // Cuts at the first "=" and trims, so "F [ x ; y ] = x+y" gives "F [ x ; y ]" and "A==5"
        // gives "A". Shown lines are shortened when long, so this comparison needs entries whose
        // "=" falls before the cut.
        const auto left_side = [](const std::string& line) {
            return std::string(trim(std::string_view(line).substr(0, line.find('='))));
        };
        for (std::size_t i = 0; i < heads.size(); ++i) {
            EXPECT_EQ(left_side(function_lines[i]), heads[i]);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(left_side(variable_lines[i]), names[i]);
        }
    }

    fs::path path_;
};

TEST_F(DefinitionsFile, ListEntriesComeWithTheirDefinitionLine) {
    // With "Long=" in front the line has 305 characters, enough to go past kLongestListLine and be
    // cut.
    const std::string long_value(300, '1');
    // "é" is two bytes: the cut falls on characters, not bytes.
    const std::string accented_value(250, 'e');
    std::string accented = "Ré=" + accented_value;
    // The text mixes what the lists must tell apart: outer blanks to trim, inner blanks and a
    // decimal comma to keep as typed, a comment to leave out, a name given twice, and two lines
    // too long to show whole.
    write(default_definitions_content() + "  Taux = 5,5%  \n' B=2\nTaux=7\nLong=" + long_value +
          "\n" + accented + "\nF [ x ] = x+1\n");
    const DefinitionLists lists = load_definition_lists(path_);
    EXPECT_EQ(lists.functions.shown_lines(),
              (std::vector<std::string>{"Calcul_TTC[Base;Taux]=Base*(1+Taux)", "FonctionA[x]=x^2",
                                        "FonctionB[y]=FonctionA[y]+10", "F [ x ] = x+1"}));
    const std::string long_line = "Long=" + long_value;
    // Both Taux lines appear, since the lists show lines and do not merge names as the tables do.
    // The accented line keeps kLongestListLine + 1 bytes because its two-byte "é" counts as one
    // character; a cut by bytes would come out one "e" shorter.
    EXPECT_EQ(lists.variables.shown_lines(),
              (std::vector<std::string>{"TxTVA_TN=20%", "TxTVA_TR=TxTVA_TN/2", "Taux = 5,5%",
                                        "Taux=7", long_line.substr(0, kLongestListLine) + "…",
                                        accented.substr(0, kLongestListLine + 1) + "…"}));
}

TEST_F(DefinitionsFile, AbsentFileGivesNothingAndCreatesNothing) {
    // A symbolic link to nothing is no file either.
    const struct {
        const char* label;
        bool dangling_link;
    } cases[] = {
        {"nothing by that name", false},
#ifndef _WIN32 // symbolic links need a privilege on Windows, and Wine makes none
        {"link to nothing", true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The link is not removed afterwards, so this case has to come after the one that needs
        // nothing at the path.
        if (c.dangling_link) {
            fs::create_symlink(folder_ / "nowhere", path_);
        }
        // An absent file is a success with empty tables, not an error, so a caller can evaluate
        // formulas without any definitions file.
        const auto loaded = load_variables_and_functions(path_);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_TRUE(loaded.value().variables.empty());
        EXPECT_TRUE(loaded.value().functions.empty());
        EXPECT_TRUE(load_functions_from_file(path_).empty());
        EXPECT_TRUE(load_variables_from_file(path_).empty());
        // fs::exists follows links, so it is false for the dangling link too. Had the load created
        // a file through the link, it would have appeared as "nowhere", which the next check looks
        // for.
        EXPECT_FALSE(fs::exists(path_));
        EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
    }
}

// What the default content must load as, in the order of its lines. The tables below reuse these
// wherever they start from the default content, so a change to that content has to be matched
// here.
const Variables kDefaultVariables = {{"TxTVA_TN", "20%"}, {"TxTVA_TR", "TxTVA_TN/2"}};
const Functions kDefaultFunctions = {{"Calcul_TTC", {"Base", "Taux"}, "Base*(1+Taux)"},
                                     {"FonctionA", {"x"}, "x^2"},
                                     {"FonctionB", {"y"}, "FonctionA[y]+10"}};

// One text and what each reader makes of it. The variables and functions are the tables after
// names defined again have been merged; heads and names are the list entries in file order,
// repeats included. Hence "A=1\nA=2" would be one variable but two names.
struct ContentCase {
    const char* label;
    std::string bytes;
    Variables variables;
    Functions functions;
    std::vector<std::string> heads;
    std::vector<std::string> names;
};

std::string default_content() {
    return default_definitions_content();
}

// The cases fix the grammar: the left side is trimmed and otherwise kept, the value has its commas
// turned into dots, and a line without "=" or starting with an apostrophe is ignored. In
// "Taux,1=5,5%^2" the name therefore stays "Taux,1" while the value becomes "5.5%^2".
TEST_F(DefinitionsFile, ReadsEachKindOfLine) {
    // The lists and the loader sort lines by different rules. A "[" anywhere puts a line among the
    // function heads, but the loader wants a "]" as well, so "A[=5" is listed as a function and
    // loaded as the variable "A[". String literals are split after a hex escape where the next
    // letter is a hex digit: "\xA0" directly followed by "A" would be read as one longer escape.
    const ContentCase cases[] = {
        {"default content",
         default_content(),
         kDefaultVariables,
         kDefaultFunctions,
         {"Calcul_TTC[Base;Taux]", "FonctionA[x]", "FonctionB[y]"},
         {"TxTVA_TN", "TxTVA_TR"}},
        {"blanks and decimal comma", "  A = 1,5  ", {{"A", "1.5"}}, {}, {}, {"A"}},
        {"tabs and no-break spaces trimmed",
         "\t\xC2\xA0"
         "A\xE2\x80\x83=\t2,5,6\xC2\xA0",
         {{"A", "2.5.6"}},
         {},
         {},
         {"A"}},
        {"indented comment with =", "   ' A=5\n", {}, {}, {}, {}},
        {"typographic apostrophe starts no comment",
         "\xE2\x80\x99"
         "A=5",
         {{"\xE2\x80\x99"
           "A",
           "5"}},
         {},
         {},
         {"\xE2\x80\x99"
          "A"}},
        {"brackets without =", "F[x]\nrien\n", {}, {}, {}, {}},
        {"[ without ]", "A[=5", {{"A[", "5"}}, {}, {"A["}, {}},
        {"] without [", "A=B]", {{"A", "B]"}}, {}, {}, {"A"}},
        {"blanks in a function line",
         "F [ x ; y ] = x+y",
         {},
         {{"F", {"x", "y"}, "x+y"}},
         {"F [ x ; y ]"},
         {}},
        {"second bracket pair disregarded", "F[x][y]=x", {}, {{"F", {"x"}, "x"}}, {"F[x][y]"}, {}},
        {"text between ] and = disregarded",
         "F[a]zz=a,5",
         {},
         {{"F", {"a"}, "a.5"}},
         {"F[a]zz"},
         {}},
        {"apostrophe inside a value", "A=5 ' TVA", {{"A", "5 ' TVA"}}, {}, {}, {"A"}},
        {"percent and power kept, names untouched",
         "Taux,1=5,5%^2",
         {{"Taux,1", "5.5%^2"}},
         {},
         {},
         {"Taux,1"}},
        {"redefined variable keeps its place",
         default_content() + "TxTVA_TN=5,5%\n",
         {{"TxTVA_TN", "5.5%"}, {"TxTVA_TR", "TxTVA_TN/2"}},
         kDefaultFunctions,
         {"Calcul_TTC[Base;Taux]", "FonctionA[x]", "FonctionB[y]"},
         {"TxTVA_TN", "TxTVA_TR", "TxTVA_TN"}},
        {"redefined function takes the later definition",
         "F[x]=x\nG[a]=a\nF[p;q]=p*q",
         {},
         {{"F", {"p", "q"}, "p*q"}, {"G", {"a"}, "a"}},
         {"F[x]", "G[a]", "F[p;q]"},
         {}},
        {"one name in both tables",
         "A=1\nA[x]=x",
         {{"A", "1"}},
         {{"A", {"x"}, "x"}},
         {"A[x]"},
         {"A"}},
        {"empty names",
         "=5\n[x]=x\nF[]=7\nG[x;]=x",
         {{"", "5"}},
         {{"", {"x"}, "x"}, {"F", {""}, "7"}, {"G", {"x", ""}, "x"}},
         {"[x]", "F[]", "G[x;]"},
         {""}},
        {"empty value", "A=", {{"A", ""}}, {}, {}, {"A"}},
        {"lone carriage returns end lines",
         "A=1\rB=2\r\rC=3",
         {{"A", "1"}, {"B", "2"}, {"C", "3"}},
         {},
         {},
         {"A", "B", "C"}},
        {"mixed line ends",
         "A=1\r\nB=2\nC=3\r\n\r\nD=4\r",
         {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}},
         {},
         {},
         {"A", "B", "C", "D"}},
        {"other separators end no line",
         "A=1\xE2\x80\xA8"
         "B\x0B\x0C\xC2\x85"
         "C",
         {{"A", "1\xE2\x80\xA8"
                "B\x0B\x0C\xC2\x85"
                "C"}},
         {},
         {},
         {"A"}},
        {"byte-order mark at the start skipped",
         "\xEF\xBB\xBFTxTVA_TN=20%",
         {{"TxTVA_TN", "20%"}},
         {},
         {},
         {"TxTVA_TN"}},
        {"byte-order mark before a comment", "\xEF\xBB\xBF' A=5\nB=1", {{"B", "1"}}, {}, {}, {"B"}},
        {"byte-order mark elsewhere is a character",
         "A=1\n\xEF\xBB\xBF"
         "B=2\n",
         {{"A", "1"},
          {"\xEF\xBB\xBF"
           "B",
           "2"}},
         {},
         {},
         {"A", "\xEF\xBB\xBF"
               "B"}},
        {"second byte-order mark kept",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A=1",
         {{"\xEF\xBB\xBF"
           "A",
           "1"}},
         {},
         {},
         {"\xEF\xBB\xBF"
          "A"}},
        {"empty file", "", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.bytes);
        const auto loaded = load_variables_and_functions(path_);
        // An ASSERT here ends the whole test, as value() is used right after it; the label in the
        // trace tells which case stopped it.
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(variables_of(loaded.value()), c.variables);
        EXPECT_EQ(functions_of(loaded.value()), c.functions);
        EXPECT_EQ(load_functions_from_file(path_), c.heads);
        EXPECT_EQ(load_variables_from_file(path_), c.names);
        // Run on the file still on disk, so the combined reading is held to the same lists as the
        // two separate readers just above.
        expect_same_lists(c.heads, c.names);
        // The same bytes, handed over without a file.
        const auto from_text = definitions_from_text(c.bytes, path_);
        ASSERT_TRUE(from_text.ok()) << from_text.error();
        EXPECT_EQ(variables_of(from_text.value()), c.variables);
        EXPECT_EQ(functions_of(from_text.value()), c.functions);
        EXPECT_EQ(function_heads_from_text(c.bytes), c.heads);
        EXPECT_EQ(variable_names_from_text(c.bytes), c.names);
    }
}

// The pieces one after the other (built so, as g++ 12 warns wrongly on some "+" of strings).
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) {
        out.append(piece);
    }
    return out;
}

// The reader looks at the bytes eight at a time: each mark and each line end, at every
// place in a step, and a line that ends the file at every length, read as one at a time.
TEST_F(DefinitionsFile, MarksAreFoundAtEveryPlaceInALine) {
    // The line end changes with the padding, so each of the three kinds is met at six different
    // paddings in the eighteen rounds.
    const std::string_view ends[] = {"\n", "\r\n", "\r"};
    // The length is given because a plain C string would end at the first NUL. The value is NUL,
    // "x", NUL, and it must come through whole.
    const std::string nul("\0x\0", 3);
    // Eighteen paddings shift the marks through more than two full steps of eight bytes, so that a
    // mark falls on each place in a step, including both sides of a boundary.
    for (std::size_t pad = 0; pad < 18; ++pad) {
        SCOPED_TRACE(pad);
        const std::string name = joined({"N", std::string(pad, 'a')});
        const std::string_view end = ends[pad % 3];
        const std::string blanks(pad, ' ');
        const std::string ones(pad, '1');
        // Six lines: a variable, a comment full of marks, a function, an empty line, a value with
        // NULs, and a last line without a line end. For a pad of 1 they are " Na=1,5", "' Na=[,]",
        // "Nab [x; y]=x,Na", "", "ZNa=" with the NULs and a tab, and "Nac=1".
        const std::string bytes = joined({std::string(pad % 4, ' '),
                                          name,
                                          "=1,5",
                                          end,
                                          "' ",
                                          name,
                                          "=[,]",
                                          end,
                                          name,
                                          "b [x;",
                                          blanks,
                                          "y]=x,",
                                          name,
                                          end,
                                          end,
                                          "Z",
                                          name,
                                          "=",
                                          nul,
                                          std::string(pad % 2, '\t'),
                                          end,
                                          name,
                                          "c=",
                                          ones});
        const auto loaded = definitions_from_text(bytes, path_);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        // Commas become dots and the trailing tab is trimmed, but the NULs stay. At a pad of 0 the
        // last line is "Nc=", so its value is empty, and that is still a variable.
        const Variables variables = {
            {name, "1.5"}, {joined({"Z", name}), nul}, {joined({name, "c"}), ones}};
        EXPECT_EQ(variables_of(loaded.value()), variables);
        const Functions functions = {{joined({name, "b"}), {"x", "y"}, joined({"x.", name})}};
        EXPECT_EQ(functions_of(loaded.value()), functions);
        EXPECT_EQ(loaded.value().variables.line_of(joined({"Z", name})), 5u);
        EXPECT_EQ(loaded.value().variables.line_of(joined({name, "c"})), 6u);
        // The head keeps the blanks inside its brackets as typed, whereas the loaded parameters
        // above are trimmed to "x" and "y".
        EXPECT_EQ(function_heads_from_text(bytes),
                  std::vector<std::string>{joined({name, "b [x;", blanks, "y]"})});

        // A second "=", a "]" before the "[", a "[" right of the "=", wherever they fall.
        const std::string xs(pad, 'x');
        const std::pair<std::string, std::string_view> failures[] = {
            {joined({name, "=1", blanks, "=2"}), "plus d'un signe « = »"},
            {joined({name, "]", xs, "[=1"}),
             "définition de fonction sans « [ » suivi de « ] » avant le « = »"},
            {joined({name, "=", xs, "F[1]"}),
             "définition de fonction sans « [ » suivi de « ] » avant le « = »"},
        };
        for (const auto& [line, cause] : failures) {
            SCOPED_TRACE(line);
            // The bad line is the third, after a good one and an empty one. The "B==" behind it is
            // bad as well, so a reader that reported the last error, or that counted "\r\n" as two
            // line ends, would give another number.
            const auto failed =
                definitions_from_text(joined({"A=1", end, end, line, end, "B=="}), path_);
            ASSERT_FALSE(failed.ok());
            EXPECT_EQ(failed.error(), joined({"VARIABLES.TXT, ligne 3 : ", cause}));
        }
    }
}

// The message carries no line number, because the encoding is judged for the text as a whole and
// before its lines are read.
constexpr const char* kNotUtf8 =
    "VARIABLES.TXT n'est pas en UTF-8 (ANSI ?) : enregistrez-le en UTF-8";

// The load must give the description, while the list readers still give heads and names for the
// same bytes.
struct FailureCase {
    const char* label;
    std::string bytes;
    std::string description;
    std::vector<std::string> heads;
    std::vector<std::string> names;
};

// A line with a syntax error remains in the lists, and so do the lines after it, so a user can
// still see and find the entry to mend. Text that is not UTF-8 gives no entries at all, even when
// its other lines are well formed.
TEST_F(DefinitionsFile, FailsOnTheFirstBadLineAndStillListsIt) {
    // The encoding cases go past stray single bytes: C3 and A9 would form "é" if the line end did
    // not part them, ED A0 80 encodes a surrogate, and C0 AF is a two-byte form of "/". UTF-8
    // forbids all three, and a bad byte in a comment counts as much as one in a definition.
    const FailureCase cases[] = {
        {"two = in a variable",
         "A==5",
         "VARIABLES.TXT, ligne 1 : plus d'un signe « = »",
         {},
         {"A"}},
        {"two = in a function",
         "' f\n\nF[x]=x=2",
         "VARIABLES.TXT, ligne 3 : plus d'un signe « = »",
         {"F[x]"},
         {}},
        {"brackets right of =",
         "A=1\nB=2\r\nC=3\rX=FonctionA[3]\nY=1",
         "VARIABLES.TXT, ligne 4 : définition de fonction sans « [ » suivi de « ] » avant le "
         "« = »",
         {"X"},
         {"A", "B", "C", "Y"}},
        {"] before [ on the left",
         "F]x[=1",
         "VARIABLES.TXT, ligne 1 : définition de fonction sans « [ » suivi de « ] » avant le "
         "« = »",
         {"F]x["},
         {}},
        {"first bad line wins",
         "A=1\nB==2\nX=F[1]",
         "VARIABLES.TXT, ligne 2 : plus d'un signe « = »",
         {"X"},
         {"A", "B"}},
        {"line numbers count after a byte-order mark",
         "\xEF\xBB\xBF"
         "A=1\nB=2=3",
         "VARIABLES.TXT, ligne 2 : plus d'un signe « = »",
         {},
         {"A", "B"}},
        {"single-byte accented letter", "A=1\nB=\xE9t\xE9\n", kNotUtf8, {}, {}},
        {"invalid bytes in a comment", "' caf\xE9\r\nA=1", kNotUtf8, {}, {}},
        {"sequence cut by a line end", "A=1\r\rB=\xC3\nC=\xA9", kNotUtf8, {}, {}},
        {"encoded surrogate", "A=\xED\xA0\x80", kNotUtf8, {}, {}},
        {"overlong encoding", "A=1\n\xC0\xAF", kNotUtf8, {}, {}},
        {"truncated byte-order mark",
         "\xEF\xBB"
         "A=1",
         kNotUtf8,
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.bytes);
        const auto loaded = load_variables_and_functions(path_);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.description);
        EXPECT_EQ(load_functions_from_file(path_), c.heads);
        EXPECT_EQ(load_variables_from_file(path_), c.names);
        expect_same_lists(c.heads, c.names);
        const auto from_text = definitions_from_text(c.bytes, path_);
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.description);
        EXPECT_EQ(function_heads_from_text(c.bytes), c.heads);
        EXPECT_EQ(variable_names_from_text(c.bytes), c.names);
    }
}

// The bytes of the text in UTF-16, as Notepad's "Unicode" (little-endian) or its "Unicode
// big endian" saves it; the mark, when wanted, is the text's first character.
std::string utf16(std::u16string_view text, bool little_endian) {
    std::string bytes;
    // The view already holds UTF-16 units, so each one just becomes two bytes in the wanted order:
    // U+20AC gives AC 20 in little-endian and 20 AC in big-endian.
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += little_endian ? low : high;
        bytes += little_endian ? high : low;
    }
    return bytes;
}

TEST_F(DefinitionsFile, AFileInAnotherEncodingSaysWhichAndHowToMendIt) {
    const std::string utf16_message = "VARIABLES.TXT est en UTF-16 : enregistrez-le en UTF-8";
    // The leading U+FEFF is the mark; utf16 writes it as FF FE or FE FF according to the order
    // asked for.
    const std::u16string_view notepad =
        u"\uFEFF' Ce fichier\r\nTxTVA_TN=20%\r\nPrix=5,5 \u20AC\r\n";
    // With no mark, the encoding can be told only from the bytes themselves, where each ASCII
    // character comes with a zero byte.
    const std::u16string_view unmarked = u"A=1\r\nTaux_r\u00E9duit=5,5%";
    // The cases sit close to the border between encodings. "A" alone in UTF-16 is two bytes, one
    // of them NUL, and must be recognised, while a single NUL among eight bytes of UTF-8 must not.
    // The 5000 line ends before the bad byte show that the check goes beyond the start of the
    // text.
    const struct {
        const char* label;
        std::string bytes;
        std::string description; // empty: the file loads
    } cases[] = {
        {"UTF-16 little-endian with its mark", utf16(notepad, true), utf16_message},
        {"UTF-16 big-endian with its mark", utf16(notepad, false), utf16_message},
        {"UTF-16 little-endian without a mark", utf16(unmarked, true), utf16_message},
        {"UTF-16 big-endian without a mark", utf16(unmarked, false), utf16_message},
        {"the mark alone", "\xFF\xFE", utf16_message},
        {"one character without a mark", utf16(u"A", true), utf16_message},
        {"ANSI (code page 1252)",
         "' Ce fichier\r\nTaux_r\xE9"
         "duit=5,5%\r\nPrix=5 \x80\r\n",
         kNotUtf8},
        {"ANSI after many valid lines", std::string(5000, '\n') + "Caf\xE9=1", kNotUtf8},
        // A NUL or two in a UTF-8 file does not make it UTF-16.
        {"UTF-8 holding a NUL", std::string("A=1\0\nB=2", 8), ""},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "A=1",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.bytes);
        const auto loaded = load_variables_and_functions(path_);
        const auto from_text = definitions_from_text(c.bytes, path_);
        // Files that load have entries in their lists, so the checks for empty lists further down
        // do not apply to them.
        if (c.description.empty()) {
            EXPECT_TRUE(loaded.ok()) << loaded.error();
            EXPECT_TRUE(from_text.ok());
            continue;
        }
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.description);
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), c.description);
        // Text in the wrong encoding yields no entries, unlike a line with a syntax error, which
        // stays listed.
        EXPECT_TRUE(load_variables_from_file(path_).empty());
        EXPECT_TRUE(load_functions_from_file(path_).empty());
        expect_same_lists({}, {});
    }
}

TEST_F(DefinitionsFile, DescriptionsNameTheFileGiven) {
    // A name other than the fixture's shows that messages take the file name from the path they
    // are given, without its folder.
    const fs::path other = folder_ / "AUTRE.TXT";
    TempFolderTest::write(other, "A=1=2");
    const auto loaded = load_variables_and_functions(other);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "AUTRE.TXT, ligne 1 : plus d'un signe « = »");
    const struct {
        const char* bytes;
        const char* description;
    } texts[] = {{"A=1=2", "AUTRE.TXT, ligne 1 : plus d'un signe « = »"},
                 {"A=1\nB=\xE9", "AUTRE.TXT n'est pas en UTF-8 (ANSI ?) : enregistrez-le en UTF-8"},
                 {"\xFF\xFE"
                  "A",
                  "AUTRE.TXT est en UTF-16 : enregistrez-le en UTF-8"}};
    for (const auto& t : texts) {
        // The path serves for the message alone: the file there still holds "A=1=2", yet the
        // second and third texts get the errors of their own bytes.
        const auto from_text = definitions_from_text(t.bytes, folder_ / "AUTRE.TXT");
        ASSERT_FALSE(from_text.ok());
        EXPECT_EQ(from_text.error(), t.description);
    }
}

TEST_F(DefinitionsFile, RecordsTheLineOfEachDefinition) {
    // Every kind of line end counts one line; ignored lines count too; a name defined again
    // keeps its first place and takes the later line, with the later text.
    write("' Ce fichier contient les variables et fonctions\r\n"
          "\r\n"
          "TxTVA_TN=20%\r"
          "   ' A=5\n"
          "Calcul_TTC[Base;Taux]=Base*(1+Taux)\n"
          "F[x]\n"
          "TxTVA_TR = TxTVA_TN/2\n"
          "FonctionA[x]=x/0\n"
          "TxTVA_TN=5,5%\n"
          "\xEF\xBB\xBF"
          "W=1\n"
          "Calcul_TTC[Base;Taux]=Base*Taux");
    const auto loaded = load_variables_and_functions(path_);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const Definitions& definitions = loaded.value();
    const struct {
        const char* name;
        bool is_function;
        std::size_t line;
    } cases[] = {
        {"TxTVA_TN", false, 9},   {"TxTVA_TR", false, 7}, {"\xEF\xBB\xBFW", false, 10},
        {"Calcul_TTC", true, 11}, {"FonctionA", true, 8}, {"Absent", false, 0},
        {"Absent", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.is_function ? definitions.functions.line_of(c.name)
                                : definitions.variables.line_of(c.name),
                  c.line);
    }
    // Place and line are separate: the redefined variable is still first in the table although its
    // line, 9, comes after that of TxTVA_TR, 7.
    EXPECT_EQ(definitions.variables[0].first, "TxTVA_TN");
    EXPECT_EQ(definitions.variables.line(0), 9u);
    EXPECT_EQ(definitions.functions.line(0), 11u);

    // The line is what a failing definition's message names.
    const DefinitionsLoader load = [this] { return load_variables_and_functions(path_); };
    // The load above accepted "x/0", since loading does not evaluate formulas; the error appears
    // when the function is used, and its line is the one recorded by the load.
    EXPECT_EQ(evaluate_formula("FonctionA[2]", load).message,
              "Erreur : Erreur dans la fonction FonctionA: Division par zéro (VARIABLES.TXT, "
              "ligne 8)");
    std::ofstream(path_, std::ios::binary | std::ios::app) << "\nZ=1/0";
    // The formula does not mention Z, yet it fails on it: a variable that cannot be computed stops
    // any evaluation with these definitions.
    EXPECT_EQ(evaluate_formula("1+1", load).message,
              "Erreur : Erreur dans la variable Z: Division par zéro (VARIABLES.TXT, ligne 12)");
}

TEST_F(DefinitionsFile, FolderOrFifoByThatNameIsUnreadable) {
    // The lambdas capture nothing and so convert to plain function pointers, which lets each case
    // carry its own way to make the entry.
    const struct {
        const char* label;
        void (*make)(const fs::path&);
        const char* description;
    } cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); },
         "VARIABLES.TXT est un dossier"},
#ifndef _WIN32
        // Opening a FIFO for reading would wait for a writer forever.
        {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "VARIABLES.TXT : lecture impossible (ce n'est pas un fichier ordinaire)"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the case before left at the path, as mkfifo fails when something is already
        // there. On the first round there is nothing to remove, and that is no error.
        fs::remove(path_);
        c.make(path_);
        const auto loaded = load_variables_and_functions(path_);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.description);
        EXPECT_TRUE(load_functions_from_file(path_).empty());
        EXPECT_TRUE(load_variables_from_file(path_).empty());
        // A folder or a FIFO holds the name just as a file does, so creation reports that
        // something exists and leaves it in place.
        EXPECT_EQ(creation_of(create_default_definitions_file(path_)),
                  CreateOutcome::already_exists);
    }
}

#ifndef _WIN32
// Permission bits: Windows has only a read-only attribute.
TEST_F(DefinitionsFile, RefusedAccessIsUnreadable) {
    // Root may read a file whatever its permission bits, so the load would succeed and the test
    // would fail for no fault of the reader.
    if (geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    write("A=1\n");
    // Just the read bits go, for owner, group and others; TearDown gives the owner full rights
    // again.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::remove);
    const auto loaded = load_variables_and_functions(path_);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "VARIABLES.TXT : lecture impossible (accès refusé)");
    EXPECT_TRUE(load_variables_from_file(path_).empty());
}
#endif

TEST_F(DefinitionsFile, LoadsAFiftyMegabyteFile) {
    // Many short lines, then one line of 25 MB: the line scan, the trimming and the
    // splitting must stay linear on both.
    std::string bytes;
    const std::string comment = "' " + std::string(97, 'c') + "\n";
    // Each comment line is 2 + 97 + 1 = 100 bytes, so the loop stops at exactly 25,000,000 bytes,
    // or 250,000 lines.
    while (bytes.size() < 25'000'000) {
        bytes += comment;
    }
    const std::size_t comment_lines = bytes.size() / comment.size();
    // The blanks on both sides of the long value make the trimming work at the two ends of 25 MB,
    // and neither may count in the size expected below. In all the text is about 51 MB, under the
    // 64 MB limit; a much larger one would be refused before any line is read.
    bytes += "Long=  ";
    const std::size_t long_start = bytes.size();
    bytes.append(25'000'000, '1');
    const std::size_t long_size = bytes.size() - long_start;
    // A million semicolons separate 1,000,001 empty parameters, and each one is kept.
    bytes += "  \r\nF[" + std::string(1'000'000, ';') + "]=x\nFin=2,5";
    write(bytes);

    const auto loaded = load_variables_and_functions(path_);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const auto& variables = loaded.value().variables;
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].first, "Long");
    EXPECT_EQ(variables[0].second.size(), long_size);
    EXPECT_EQ(variables[1], (std::pair<std::string_view, std::string_view>{"Fin", "2.5"}));
    EXPECT_EQ(variables.line(0), comment_lines + 1);
    EXPECT_EQ(variables.line(1), comment_lines + 3);
    EXPECT_EQ(loaded.value().functions.line(0), comment_lines + 2);
    ASSERT_EQ(loaded.value().functions.size(), 1u);
    EXPECT_EQ(loaded.value().functions[0].second.params.size(), 1'000'001u);
    EXPECT_EQ(load_variables_from_file(path_), (std::vector<std::string>{"Long", "Fin"}));

    // The same file with one bad line at its end reports that line's number.
    std::ofstream(path_, std::ios::binary | std::ios::app) << "\nA=1=2";
    const auto failed = load_variables_and_functions(path_);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "VARIABLES.TXT, ligne " + std::to_string(comment_lines + 4) +
                                  " : plus d'un signe « = »");
}

// `count` lines "V1=1", "V2=1", ... (or "F1[x]=x", ... for functions).
std::string numbered_definitions(std::size_t count, bool functions, std::size_t first = 1) {
    std::string bytes;
    for (std::size_t i = first; i < first + count; ++i) {
        bytes.append(functions ? "F" : "V").append(std::to_string(i));
        bytes.append(functions ? "[x]=x\n" : "=1\n");
    }
    return bytes;
}

TEST_F(DefinitionsFile, RefusesMoreDefinitionsThanTheLimits) {
    const std::string too_many_variables = "VARIABLES.TXT : trop de variables (plus de 100 000)";
    const std::string too_many_functions = "VARIABLES.TXT : trop de fonctions (plus de 100 000)";
    // Both tables are filled to their limits in one text, which shows that variables and functions
    // are counted apart and not against a common total.
    const std::string at_both_limits =
        numbered_definitions(kMaxVariables, false) + numbered_definitions(kMaxFunctions, true);
    // A name defined again replaces an entry and adds none, so it is accepted even when the table
    // is full. The two cases with a bad line differ in order alone, and whichever problem comes
    // first in the text gives the message.
    const struct {
        const char* label;
        std::string bytes;
        std::string description; // empty: the file loads
    } cases[] = {
        {"as many of each as the limits", at_both_limits, ""},
        {"a name defined again is no more", at_both_limits + "V1=2\nF1[y]=y\n", ""},
        {"one variable more", at_both_limits + "Autre=1\n", too_many_variables},
        {"one function more", at_both_limits + "Autre[x]=x\n", too_many_functions},
        // The count is kept as the lines are read: the file is refused at the line past the
        // limit, before any line after it is looked at.
        {"a bad line after the variable past the limit",
         numbered_definitions(kMaxVariables + 1, false) + "A==1\n", too_many_variables},
        {"a bad line before it", "A==1\n" + numbered_definitions(kMaxVariables + 1, false),
         "VARIABLES.TXT, ligne 1 : plus d'un signe « = »"},
        {"a million variables", numbered_definitions(1'000'000, false), too_many_variables},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto loaded = definitions_from_text(c.bytes, path_);
        // Both texts that load end with the tables exactly full, the second because V1 and F1 were
        // already in them.
        if (c.description.empty()) {
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            EXPECT_EQ(loaded.value().variables.size(), kMaxVariables);
            EXPECT_EQ(loaded.value().functions.size(), kMaxFunctions);
            continue;
        }
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.description);
    }
    // The file read from disk is refused the same way, and named.
    write(numbered_definitions(kMaxFunctions + 1, true));
    const auto loaded = load_variables_and_functions(path_);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), too_many_functions);
}

TEST(DefaultDefinitions, SixLinesEachEndedByTheLineEnd) {
    const std::string content = default_definitions_content();
    std::string expected;
    // The expected text is built from the lines and the platform's line end, so a missing end
    // after the last line would show.
    for (const auto line : kDefaultDefinitionsLines) {
        expected += std::string(line) + std::string(platform_line_end());
    }
    EXPECT_EQ(content, expected);
    // Six line ends of one byte, or of two on Windows.
    EXPECT_EQ(content.size(), 158u + 6 * platform_line_end().size());
    EXPECT_EQ(kDefaultDefinitionsLines[0], "' Ce fichier contient les variables et fonctions");
    EXPECT_EQ(kDefaultDefinitionsLines[5], "FonctionB[y]=FonctionA[y]+10");
}

TEST_F(DefinitionsFile, CreatesTheDefaultFileOnlyWhenNothingIsThere) {
    EXPECT_EQ(creation_of(create_default_definitions_file(path_)), CreateOutcome::created);
    EXPECT_EQ(content(path_), default_definitions_content());
    // The new file is the single entry in the folder, so creation leaves no helper file behind.
    EXPECT_EQ(entry_count(), 1u);

    write("A=1");
    EXPECT_EQ(creation_of(create_default_definitions_file(path_)), CreateOutcome::already_exists);
    EXPECT_EQ(content(path_), "A=1");

    // An empty file is still the user's file: existence decides, not size, and the default content
    // must not be written into it.
    write("");
    EXPECT_EQ(creation_of(create_default_definitions_file(path_)), CreateOutcome::already_exists);
    EXPECT_EQ(content(path_), "");

    // The file has to go first, as a folder cannot be created over it.
    fs::remove(path_);
    fs::create_directory(path_);
    EXPECT_EQ(creation_of(create_default_definitions_file(path_)), CreateOutcome::already_exists);
    EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(DefinitionsFile, CreationInAMissingFolderFails) {
    const fs::path missing = folder_ / "absent" / "VARIABLES.TXT";
    // An empty optional stands for a failed creation, as distinct from created and already_exists.
    // The count of 0 then shows that the missing parent folder was not made along the way.
    EXPECT_EQ(creation_of(create_default_definitions_file(missing)), std::nullopt);
    EXPECT_EQ(entry_count(), 0u);
}

// A sparse 40 GB file: no read is tried; the load names the file and its size, the lists
// stay empty.
TEST_F(DefinitionsFile, AHugeFileIsRefusedWithItsSize) {
    // resize_file needs an existing file. The first line stays a valid definition after the
    // growth, so empty lists below show that the start of the file was not listed either.
    write("A=1\n");
#ifdef _WIN32
    // Wine writes every byte of a grown file: a size just above the limit, not a disk's worth.
    fs::resize_file(path_, 65ull << 20);
    const std::string refused = "VARIABLES.TXT est trop grand (65 Mo) : la limite est de 64 Mo";
#else
    fs::resize_file(path_, 40ull << 30); // sparse: no block is written
    const std::string refused = "VARIABLES.TXT est trop grand (40 Go) : la limite est de 64 Mo";
#endif
    // The size in the message is in units of 1024: 40 << 30 bytes read as 40 Go, and 65 << 20 as
    // 65 Mo.
    const auto loaded = load_variables_and_functions(path_);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), refused);
    EXPECT_TRUE(load_variables_from_file(path_).empty());
    EXPECT_TRUE(load_functions_from_file(path_).empty());
}

} // namespace
} // namespace norvique

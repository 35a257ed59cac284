// iconv codeset names and POSIX locales; the ANSI code pages of Windows have their own
// tests (windows_test.cpp).
#ifndef _WIN32
#include "system_encoding.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>

#include "temp_folder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace norvique {
namespace {

// The optional `bytes` picks the outcome of each row: set, the conversion must give exactly those
// bytes; nullopt, it must fail with exactly `error`. The French messages are compared whole, so a
// change of wording has to be made here too.
TEST(EncodeToCodeset, HoldsWhatTheEncodingHasAndNamesWhatItHasNot) {
    struct Case {
        std::string codeset;
        std::string utf8;
        std::optional<std::string> bytes; // nullopt: fails with `error`
        std::string error;
    };
    // The euro sign separates the two Latin sets: ISO-8859-15 has it as byte A4, ISO-8859-1 lacks
    // it. U+2028 is an invisible line separator, so its error gives the code point instead of
    // quoting the character. The codeset name ANSI_X3.4-1968 must come out as ASCII in the
    // message. Byte FF occurs nowhere in valid UTF-8, and that error concerns the input, not the
    // codeset.
    const Case cases[] = {
        {"UTF-8", "1.5 + 2 = 3,5 €\n", "1.5 + 2 = 3,5 €\n", ""},
        {"ISO-8859-1", "prix_é = 3,5\n", "prix_\xE9 = 3,5\n", ""},
        {"ISO-8859-15", "5 €", "5 \xA4", ""},
        {"ISO-8859-1", "prix_é = 5 €", std::nullopt,
         "le caractère « € » n'existe pas dans l'encodage ISO-8859-1 du système"},
        {"ISO-8859-1", "x\u2028y", std::nullopt,
         "le caractère U+2028 n'existe pas dans l'encodage ISO-8859-1 du système"},
        {"ANSI_X3.4-1968", "é", std::nullopt,
         "le caractère « é » n'existe pas dans l'encodage ASCII du système"},
        {"UTF-8", "\xFF", std::nullopt, "le texte n'est pas de l'UTF-8 valide"},
        {"NO-SUCH-CODESET", "a", std::nullopt,
         "l'encodage NO-SUCH-CODESET du système n'est pas pris en charge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset + " " + c.utf8);
        auto encoded = encode_to_codeset(c.utf8, c.codeset);
        if (c.bytes) {
            // ASSERT rather than EXPECT, because the next line reads a value that a failed result
            // doesn't have.
            ASSERT_TRUE(encoded.ok()) << encoded.error();
            EXPECT_EQ(encoded.value(), *c.bytes);
        } else {
            ASSERT_FALSE(encoded.ok());
            EXPECT_EQ(encoded.error(), c.error);
        }
    }
}

// Only the fact of a refusal is checked here; the wording of the error is left open.
TEST(DecodeFromCodeset, GivesUtf8OrRefusesInvalidBytes) {
    struct Case {
        std::string codeset;
        std::string bytes;
        std::optional<std::string> utf8; // nullopt: fails
    };
    // The UTF-8 byte order mark is dropped from the result. Its literal stands apart from "12"
    // because a hex escape takes every hex digit that follows, so joined they would read as
    // \xBF12. The refused UTF-8 rows are a lone Latin-1 é, whose byte E9 would need two
    // continuation bytes, and E2 82, the first two of the three bytes of €.
    const Case cases[] = {
        {"ISO-8859-1", "12\n\xE9t\xE9\n", "12\nété\n"},
        {"UTF-8", "12\nété\n", "12\nété\n"},
        {"UTF-8",
         "\xEF\xBB\xBF"
         "12\n",
         "12\n"},
        {"UTF-8", "12\n\xE9\n", std::nullopt},
        {"UTF-8", "\xE2\x82", std::nullopt},
        {"ANSI_X3.4-1968", "\xE9", std::nullopt},
    };
    for (const Case& c : cases) {
        // PrintToString escapes bytes that aren't printable, so the trace stays readable for rows
        // that aren't valid text.
        SCOPED_TRACE(c.codeset + " " + ::testing::PrintToString(c.bytes));
        auto decoded = decode_from_codeset(c.bytes, c.codeset);
        if (c.utf8) {
            ASSERT_TRUE(decoded.ok()) << decoded.error();
            EXPECT_EQ(decoded.value(), *c.utf8);
        } else {
            EXPECT_FALSE(decoded.ok());
        }
    }
}

// Each pass adds three bytes of UTF-8 but two of Latin-1, so 300,000 bytes face 200,000. Output
// size therefore differs from input size in both directions, and a conversion that stopped after
// one partly filled buffer would show.
TEST(EncodeToCodeset, LongTextsConvertWhole) {
    std::string utf8;
    std::string latin1;
    for (int i = 0; i < 100'000; ++i) {
        utf8 += "é=";
        latin1 += "\xE9=";
    }
    auto encoded = encode_to_codeset(utf8, "ISO-8859-1");
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.value(), latin1);
    auto decoded = decode_from_codeset(latin1, "ISO-8859-1");
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), utf8);
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The old value is copied before unsetenv, since the pointer from getenv may not outlive
        // the change. An unset variable is kept as nullopt, which differs from one set to an empty
        // string.
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a value left behind would reach later
        // tests. Variables that were unset are removed again, not set to empty.
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        TempFolderTest::TearDown();
    }

    // LC_ALL overrides LC_CTYPE, which overrides LANG; all are cleared so that a test setting only
    // LC_ALL starts from a known state. LOCPATH is where glibc looks for compiled locales.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// glibc names the codeset of the C locale ANSI_X3.4-1968, yet UTF-8 is expected, so that € can
// still be encoded under a bare environment.
TEST_F(LocaleEnvironment, TheCLocaleAndAnUnsetEnvironmentMeanUtf8) {
    EXPECT_EQ(system_codeset(), "UTF-8");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(system_codeset(), "UTF-8");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(system_codeset(), "UTF-8");
    EXPECT_EQ(encode_for_system("5 €").value(), "5 €");
}

TEST_F(LocaleEnvironment, AnIsoLatinLocaleGivesItsCodeset) {
    // The locale is compiled into the test's own folder, so neither root rights nor an installed
    // French locale is needed. The last part of the path must equal the LC_ALL value set below,
    // because the locale is looked up by that name inside LOCPATH.
    const std::string command = "localedef -i fr_FR -f ISO-8859-1 " +
                                file("fr_FR.ISO-8859-1").string() + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // Exit status 1 from localedef means that it warned but still wrote the locale, so only higher
    // values skip the test. A missing localedef gives 127 from the shell and skips too.
    // WEXITSTATUS has meaning only once WIFEXITED holds.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        GTEST_SKIP() << "cannot build an ISO-8859-1 locale here";
    }
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps the folder list of LOCPATH for the life of the process.
    __lsan::ScopedDisabler locale_path_list_kept_by_glibc;
#endif
    ::setenv("LOCPATH", folder_.c_str(), 1);
    ::setenv("LC_ALL", "fr_FR.ISO-8859-1", 1);
    // This differs from the UTF-8 expected in the test above, so an answer kept from an earlier
    // call in the same process would fail here.
    EXPECT_EQ(system_codeset(), "ISO-8859-1");
    EXPECT_EQ(encode_for_system("é").value(), "\xE9");
    EXPECT_EQ(encode_for_system("5 €").error(),
              "le caractère « € » n'existe pas dans l'encodage ISO-8859-1 du système");
    EXPECT_EQ(decode_from_system("\xE9").value(), "é");
}

} // namespace
} // namespace norvique
#endif

#include "text_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

// Runs each test with PATH made of stand-in folders, and puts PATH back afterwards.
class TextEditor : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        TempFolderTest::TearDown();
    }

    // A stand-in program `name` in the folder `bin`; returns its path.
    fs::path stand_in(const std::string& bin, const std::string& name,
                      fs::perms perms = fs::perms::owner_all) {
        fs::create_directories(file(bin));
        const fs::path program = file(bin) / name;
        write(program, "#!/bin/sh\nexit 0\n");
        fs::permissions(program, perms);
        return program;
    }
    void use_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    std::string saved_path_;
};

TEST_F(TextEditor, NotepadIsStartedOnTheFileAlone) {
    const fs::path notepad = stand_in("bin", "notepad");
    use_path("/nonexistent:" + file("bin").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{notepad.string(), "VARIABLES.TXT"}));
}

TEST_F(TextEditor, WithoutNotepadADesktopEditorIsAskedToWait) {
    const fs::path gedit = stand_in("bin", "gedit");
    use_path(file("bin").string());
    EXPECT_EQ(text_editor_command("JOURNALISATION.TXT"),
              (std::vector<std::string>{gedit.string(), "--wait", "JOURNALISATION.TXT"}));
}

TEST_F(TextEditor, NotepadWinsWhereverItStandsOnPath) {
    stand_in("first", "gedit");
    const fs::path notepad = stand_in("second", "notepad");
    use_path(file("first").string() + ":" + file("second").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{notepad.string(), "VARIABLES.TXT"}));
}

TEST_F(TextEditor, WhatCannotBeRunIsPassedOver) {
    stand_in("bin", "notepad", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(file("bin") / "gedit");
    const fs::path kate = stand_in("other", "kate");
    use_path(file("bin").string() + "::" + file("other").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{kate.string(), "--block", "VARIABLES.TXT"}));
}

TEST_F(TextEditor, NoKnownEditorGivesNothing) {
    stand_in("bin", "nano");
    use_path(file("bin").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), std::nullopt);
    use_path("");
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), std::nullopt);
}

} // namespace
} // namespace norvique

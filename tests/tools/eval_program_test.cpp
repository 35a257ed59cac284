// The real norvique-eval program, started in a folder of its own.

// The program itself is run under Wine by scripts/windows test, against the Linux build.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "definitions_file.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<fs::path> folder_listing(const fs::path& folder) {
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename());
    }
    return names;
}

class EvalProgram : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("norvique-eval-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "run");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the program in folder_/run with `input` on standard input; returns its status.
    int run(const std::string& args, const std::string& input) {
        write_file(folder_ / "stdin", input);
        const std::string command = "cd '" + (folder_ / "run").string() + "' && '" +
                                    NORVIQUE_EVAL_PROGRAM + "' " + args +
                                    " < ../stdin > ../stdout 2> ../stderr";
        const int raw = std::system(command.c_str());
        out_ = read_file(folder_ / "stdout");
        err_ = read_file(folder_ / "stderr");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path folder_;
    std::string out_;
    std::string err_;
};

TEST_F(EvalProgram, UsesTheDefinitionsOfTheWorkingFolderAndWritesNothing) {
    write_file(folder_ / "run" / kDefinitionsFileName, default_definitions_content());
    const auto before = folder_listing(folder_ / "run");

    EXPECT_EQ(run("", "Calcul_TTC[100;TxTVA_TN]\r\nFonctionB[3]\n1000*TxTVA_TR"), 0);
    EXPECT_EQ(out_, "Résultat : 120.0\nRésultat : 19.0\nRésultat : 100.0\n");
    EXPECT_EQ(err_, "");

    EXPECT_EQ(run("--tsv -- -1+2 'FonctionA[1/0]'", ""), 1);
    const std::string first = "result\t-\t1\tRésultat : 1.0\n";
    EXPECT_EQ(out_.substr(0, first.size()), first);
    EXPECT_EQ(
        out_.find("failure\tdefinition_error\t-\tErreur : Erreur dans la fonction FonctionA: ",
                  first.size()),
        first.size())
        << out_;
    EXPECT_EQ(out_.find('\n', first.size()), out_.size() - 1) << "one line per formula";
    EXPECT_EQ(folder_listing(folder_ / "run"), before);
    EXPECT_EQ(read_file(folder_ / "run" / kDefinitionsFileName), default_definitions_content());
}

TEST_F(EvalProgram, ExitStatusesWithoutDefinitionsFile) {
    EXPECT_EQ(run("", "1+1\n"), 0);
    EXPECT_EQ(out_, "Résultat : 2.0\n");
    EXPECT_EQ(run("", "1+1\nTxTVA_TN\n"), 1);
    EXPECT_EQ(run("--frobnicate", "1+1\n"), 2);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("Utilisation : norvique-eval"), std::string::npos);
    EXPECT_EQ(run("--help", ""), 0);
    EXPECT_NE(out_.find("Utilisation : norvique-eval"), std::string::npos);
    EXPECT_TRUE(folder_listing(folder_ / "run").empty()) << "no file is created";
}

} // namespace
} // namespace norvique
#endif

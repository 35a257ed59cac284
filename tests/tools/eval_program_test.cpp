// The real norvique-eval program, started in a folder of its own.

// The program itself is run under Wine by scripts/windows test, against the Linux build.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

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

// Standard input that cannot be read (a folder), or output that cannot be written (a full
// device): the answers so far, a message and the usage status.
TEST_F(EvalProgram, InputThatCannotBeReadOrOutputWrittenIsSaid) {
    const std::string command = "cd '" + (folder_ / "run").string() + "' && '" +
                                NORVIQUE_EVAL_PROGRAM + "' < . 2> ../stderr";
    const int unreadable = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(unreadable));
    EXPECT_EQ(WEXITSTATUS(unreadable), 2);
    EXPECT_EQ(read_file(folder_ / "stderr"),
              "norvique-eval : lecture impossible de l'entrée standard\n");
    const std::string full = "cd '" + (folder_ / "run").string() + "' && printf '1+1\\n2\\n' | '" +
                             NORVIQUE_EVAL_PROGRAM + "' > /dev/full 2> ../stderr";
    const int unwritable = std::system(full.c_str());
    ASSERT_TRUE(WIFEXITED(unwritable));
    EXPECT_EQ(WEXITSTATUS(unwritable), 2);
    EXPECT_EQ(read_file(folder_ / "stderr"),
              "norvique-eval : écriture impossible sur la sortie standard\n");
}

// The peak of resident memory of a running process, in KiB, as its own since it started
// its program (a process's usage as its parent reaps it would count the memory of the
// test process it was forked from); -1 when it cannot be read.
long resident_peak_kib(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A line far longer than a formula may be, streamed through a pipe, goes through in
// bounded memory: the program's peak stays far below the line's size, and the line after
// it is evaluated.
TEST_F(EvalProgram, AnOverLongLineIsNotKeptWhole) {
    constexpr std::size_t kBlock = 1 << 20;
    constexpr int kBlocks = 256;
    std::signal(SIGPIPE, SIG_IGN); // a program that ends early fails the writes instead
    int input[2];
    int output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    const std::string run_folder = (folder_ / "run").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::dup2(input[0], 0) < 0 || ::dup2(output[1], 1) < 0 ||
            ::chdir(run_folder.c_str()) != 0) {
            ::_exit(126);
        }
        for (const int end : {input[0], input[1], output[0], output[1]}) {
            ::close(end);
        }
        ::execl(NORVIQUE_EVAL_PROGRAM, "norvique-eval", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    const auto send = [&](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::write(input[1], bytes.data(), bytes.size());
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    };
    const std::string ones(kBlock, '1');
    bool sent = true;
    for (int i = 0; i < kBlocks && sent; ++i) {
        sent = send(ones);
    }
    sent = sent && send("\n1+1\n");
    // Both answers, written as soon as the input ran dry; the program then waits for more,
    // and its peak can be read.
    std::string answers;
    char buffer[4096];
    while (std::count(answers.begin(), answers.end(), '\n') < 2) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        answers.append(buffer, static_cast<std::size_t>(got));
    }
    const long peak_kib = resident_peak_kib(child);
    ::close(input[1]);
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(sent);
    EXPECT_EQ(answers, "Erreur : Formule trop longue : plus de 4 Mo\nRésultat : 2.0\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_GT(peak_kib, 0);
    EXPECT_LT(peak_kib, 64 * 1024) << "the line is " << kBlocks << " MiB";
}

} // namespace
} // namespace norvique
#endif

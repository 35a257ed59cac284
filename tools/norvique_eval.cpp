// norvique-eval: evaluates formulas from the command line or standard input, with the
// definitions file of the working directory, as the window's "Evaluer" would.

#include <cerrno>
#include <cwchar>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "definitions_file.h"
#include "eval_cli.h"

namespace {

// The arguments after the program's name, in UTF-8. Windows hands main() its arguments in
// the ANSI code page, where "é" is one byte and "Ω" is lost; its wide command line has them
// whole.
std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i) {
            const int length = static_cast<int>(std::wcslen(wide[i]));
            const int size =
                ::WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
            std::string arg(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
            if (size > 0) {
                ::WideCharToMultiByte(CP_UTF8, 0, wide[i], length, arg.data(), size, nullptr,
                                      nullptr);
            }
            args.push_back(std::move(arg));
        }
        ::LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#ifndef _WIN32
// Standard input in reads of up to a megabyte, where the standard stream reads 8 KiB at a
// time: a batch costs some tens of reads, and each read still returns what is at hand (a
// line typed at a terminal). A failed read is a stream error, as the standard stream
// makes it.
class StandardInputBlocks : public std::streambuf {
public:
    StandardInputBlocks() : block_(std::make_unique_for_overwrite<char[]>(kBlock)) {
        setg(block_.get(), block_.get(), block_.get());
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        ssize_t got = 0;
        do {
            got = ::read(0, block_.get(), kBlock);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            throw std::ios_base::failure("read", std::error_code(errno, std::generic_category()));
        }
        setg(block_.get(), block_.get(), block_.get() + got);
        return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    std::unique_ptr<char[]> block_;
};
#endif

} // namespace

int main(int argc, char** argv) {
    // The streams are not shared with stdio: input comes in the stream's own blocks (a
    // few hundred reads for 100,000 formulas) and output in the evaluator's big blocks.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const std::vector<std::string> args = arguments(argc, argv);
#ifdef _WIN32
    std::istream& in = std::cin;
#else
    StandardInputBlocks input_blocks;
    std::istream in(&input_blocks);
#endif
    return norvique::run_eval_program(args, in, std::cout, std::cerr,
                                      norvique::kDefinitionsFileName);
}

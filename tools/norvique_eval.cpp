// norvique-eval: evaluates formulas from the command line or standard input, with the
// definitions file of the working directory, as the window's "Evaluer" would.

#include <cwchar>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

#include "definitions_cache.h"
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

} // namespace

int main(int argc, char** argv) {
    // The streams are not shared with stdio: input comes in the stream's own blocks (a
    // few hundred reads for 100,000 formulas) and output in the evaluator's big blocks.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const std::vector<std::string> args = arguments(argc, argv);
    // The file of the working directory as it is at each evaluation, as far as anyone
    // outside can tell: the cache looks for changes after each read of the input and each
    // write of the output, and opens the file again only when it did change.
    norvique::DefinitionsCache cache(norvique::kDefinitionsFileName,
                                     norvique::CacheChecks::after_outside_io);
    const norvique::DefinitionsSource definitions(
        [&cache]() -> const norvique::ResolvedDefinitions& { return cache.resolved(); });
    return norvique::run_eval_cli(args, std::cin, std::cout, std::cerr, definitions,
                                  [&cache] { cache.note_outside_io(); });
}

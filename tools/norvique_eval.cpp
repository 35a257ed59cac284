// norvique-eval: evaluates formulas from the command line or standard input, with the
// definitions file of the working directory, as the window's "Evaluer" would.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#else
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "definitions_cache.h"
#include "definitions_file.h"
#include "eval_cli.h"

namespace {

// The definitions of the whole run, never let go: the process ends right after its last
// output, and handing a big file's definitions back to the heap one block at a time would
// cost as much as a change of the file does. Held from a global, so that a leak checker
// counts them as still reachable rather than lost.
norvique::DefinitionsCache* kept_definitions = nullptr;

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

#ifdef _WIN32
// A console holds characters, not bytes: its code page (850 on a French Windows) is neither
// the program's UTF-8 nor the ANSI code page, so text goes to and from it as UTF-16. Files
// and pipes get the bytes as they are, as on the other systems.
bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(handle, &mode) != 0;
}

// Typed text from a console, in UTF-8. Its line ends (a carriage return and a line feed)
// are line feeds, and a line that begins with Ctrl+Z ends the input, as Windows' own
// console programs take it.
class ConsoleInput : public std::streambuf {
public:
    explicit ConsoleInput(HANDLE console) : console_(console) {}

protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (ended_ || !read_more()) {
                return traits_type::eof();
            }
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    bool read_more() {
        wchar_t wide[4096];
        std::size_t used = 0;
        if (pending_high_ != 0) {
            wide[used++] = std::exchange(pending_high_, 0);
        }
        DWORD got = 0;
        if (::ReadConsoleW(console_, wide + used, static_cast<DWORD>(std::size(wide) - used), &got,
                           nullptr) == 0) {
            throw std::ios_base::failure("read", std::error_code(static_cast<int>(::GetLastError()),
                                                                 std::system_category()));
        }
        if (got == 0) {
            return false;
        }
        used += got;
        if (at_line_start_ && wide[0] == 0x1A) {
            ended_ = true;
            return false;
        }
        // A surrogate pair cut by the end of the read waits for its second half.
        if (wide[used - 1] >= 0xD800 && wide[used - 1] <= 0xDBFF) {
            pending_high_ = wide[--used];
        }
        std::wstring lines;
        for (std::size_t i = 0; i < used; ++i) {
            if (wide[i] == L'\r' && i + 1 < used && wide[i + 1] == L'\n') {
                continue;
            }
            lines += wide[i];
        }
        if (!lines.empty()) {
            at_line_start_ = lines.back() == L'\n';
        }
        text_ = utf8_of(lines);
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return true;
    }

    static std::string utf8_of(std::wstring_view wide) {
        if (wide.empty()) {
            return {};
        }
        const int length = static_cast<int>(wide.size());
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) {
            ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, bytes.data(), size, nullptr,
                                  nullptr);
        }
        return bytes;
    }

    HANDLE console_;
    std::string text_;
    wchar_t pending_high_ = 0;
    bool at_line_start_ = true;
    bool ended_ = false;
};

// UTF-8 text written to a console as the characters it stands for. A character cut by the
// end of a block waits for the rest of its bytes; bytes that are not UTF-8 show as U+FFFD.
class ConsoleOutput : public std::streambuf {
public:
    explicit ConsoleOutput(HANDLE console) : console_(console) {
        setp(block_, block_ + sizeof block_);
    }
    ~ConsoleOutput() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (!write_complete_characters()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return write_complete_characters() ? 0 : -1; }

private:
    // Writes the block up to its last whole UTF-8 sequence; keeps the rest for later.
    bool write_complete_characters() {
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        std::size_t whole = size;
        // At most three bytes of a sequence may be waiting for their last ones.
        for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
            const auto byte = static_cast<unsigned char>(block_[size - back]);
            if ((byte & 0xC0) != 0x80) {
                const std::size_t needed = byte >= 0xF0   ? 4
                                           : byte >= 0xE0 ? 3
                                           : byte >= 0xC0 ? 2
                                                          : 1;
                if (needed > back) {
                    whole = size - back;
                }
                break;
            }
        }
        if (whole > 0) {
            const int length = static_cast<int>(whole);
            const int count = ::MultiByteToWideChar(CP_UTF8, 0, block_, length, nullptr, 0);
            std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
            if (count > 0) {
                ::MultiByteToWideChar(CP_UTF8, 0, block_, length, wide.data(), count);
            }
            for (std::size_t done = 0; done < wide.size();) {
                DWORD written = 0;
                const DWORD chunk =
                    static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
                if (::WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) == 0 ||
                    written == 0) {
                    return false;
                }
                done += written;
            }
        }
        std::memmove(block_, block_ + whole, size - whole);
        setp(block_, block_ + sizeof block_);
        pbump(static_cast<int>(size - whole));
        return true;
    }

    HANDLE console_;
    char block_[16384];
};

// Standard input and output as on the other systems: bytes in binary mode, where the C
// runtime's text mode would end the input at a Ctrl+Z byte and turn line ends around; a
// console stream as its characters.
class StandardStreams {
public:
    StandardStreams() {
        for (int fd : {0, 1, 2}) {
            ::_setmode(fd, _O_BINARY);
        }
        if (HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE); is_console(handle)) {
            input_ = std::make_unique<ConsoleInput>(handle);
            std::cin.rdbuf(input_.get());
        }
        if (HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE); is_console(handle)) {
            output_ = std::make_unique<ConsoleOutput>(handle);
            std::cout.rdbuf(output_.get());
        }
        if (HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE); is_console(handle)) {
            errors_ = std::make_unique<ConsoleOutput>(handle);
            std::cerr.rdbuf(errors_.get());
        }
    }
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;
    // The standard streams outlive main(): they get their own buffers back.
    ~StandardStreams() {
        std::cout.flush();
        std::cerr.flush();
        std::cin.rdbuf(standard_input_);
        std::cout.rdbuf(standard_output_);
        std::cerr.rdbuf(standard_errors_);
    }

private:
    std::streambuf* standard_input_ = std::cin.rdbuf();
    std::streambuf* standard_output_ = std::cout.rdbuf();
    std::streambuf* standard_errors_ = std::cerr.rdbuf();
    std::unique_ptr<ConsoleInput> input_;
    std::unique_ptr<ConsoleOutput> output_;
    std::unique_ptr<ConsoleOutput> errors_;
};
#else
// Standard input read straight into the evaluator's block, up to a megabyte at a time
// (where the standard stream reads 8 KiB, and would then be copied from): a batch costs
// some tens of reads, and each read still returns what is at hand (a line typed at a
// terminal). Nothing is ever known to be at hand without a read, which may wait.
class StandardInput final : public norvique::RecordInput {
public:
    bool at_hand() override { return false; }
    std::optional<std::size_t> read(char* into, std::size_t room) override {
        ssize_t got = 0;
        do {
            got = ::read(0, into, room);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(got);
    }
};
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // The blocks of a big definitions file (its text, the tables as they grow, the names'
    // automaton and what builds it: each at most a few MiB) come from the heap and go back
    // to it. Mapped each on its own, as glibc does at first for a block beyond 128 KiB, every
    // one of their pages would be a fresh page fault (a third of a first evaluation's at
    // 100,000 lines). Bigger blocks, a long formula's, are still mapped and handed back.
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
#endif
    // The streams are not shared with stdio: output goes in the evaluator's big blocks.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const std::vector<std::string> args = arguments(argc, argv);
#ifdef _WIN32
    const StandardStreams standard_streams;
    std::istream& in = std::cin;
#else
    StandardInput in;
#endif
    kept_definitions = new norvique::DefinitionsCache(norvique::kDefinitionsFileName,
                                                      norvique::CacheChecks::after_outside_io);
    // The output is flushed and its errors told within the run: what is left to do after
    // it frees nothing the definitions hold.
    return norvique::run_eval_program(args, in, std::cout, std::cerr, *kept_definitions);
}

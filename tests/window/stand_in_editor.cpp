// The stand-in text editor of the Windows build's window tests, built as notepad.exe and
// put in the system folder of the tests' Wine prefix (scripts/windows does), where the
// window looks for Notepad; Windows runs only programs, not the Linux tests' shell
// script. It does what that script does:
// records the run in $NORVIQUE_TEST_EDITOR_CONTROL/editor.log, waits a little, then
// appends or writes the control folder's "append" and "write" files to each file named.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    const char* control_name = std::getenv("NORVIQUE_TEST_EDITOR_CONTROL");
    if (control_name == nullptr || *control_name == '\0') {
        std::fputs("notepad (test stand-in): NORVIQUE_TEST_EDITOR_CONTROL is not set\n", stderr);
        return 2;
    }
    const std::filesystem::path control(control_name);
    {
        std::ofstream log(control / "editor.log", std::ios::binary | std::ios::app);
        log << "args:";
        for (int i = 1; i < argc; ++i) {
            log << ' ' << argv[i];
        }
        log << '\n';
        for (int i = 1; i < argc; ++i) {
            log << (std::filesystem::exists(argv[i]) ? "present: " : "absent: ") << argv[i] << '\n';
        }
    }
    // A window that did not wait would already have read the file again by now; and an
    // editor gone within a second is taken for one that handed the file to a window of its.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    for (int i = 1; i < argc; ++i) {
        if (std::filesystem::exists(control / "append")) {
            std::ofstream(argv[i], std::ios::binary | std::ios::app)
                << contents(control / "append");
        }
        if (std::filesystem::exists(control / "write")) {
            std::ofstream(argv[i], std::ios::binary | std::ios::trunc)
                << contents(control / "write");
        }
    }
    std::ofstream(control / "editor.log", std::ios::binary | std::ios::app) << "done\n";
    return 0;
}

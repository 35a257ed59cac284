#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace norvique::fuzz {

namespace {

class OwnFolder {
public:
    OwnFolder()
        : folder_(std::filesystem::temp_directory_path() /
                  ("norvique-fuzz-" + std::to_string(::getpid()))),
          file_(folder_ / "VARIABLES.TXT") {
        std::filesystem::create_directories(folder_);
    }
    ~OwnFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

OwnFolder& own_folder() {
    static OwnFolder folder;
    return folder;
}

} // namespace

const std::filesystem::path& write_definitions_file(std::string_view bytes) {
    const std::filesystem::path& file = own_folder().file();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    require(static_cast<bool>(out), "could not write the definitions file");
    return file;
}

const std::filesystem::path& absent_definitions_file() {
    const std::filesystem::path& file = own_folder().file();
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return file;
}

void require(bool holds, std::string_view what, std::string_view detail) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "broken promise: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

} // namespace norvique::fuzz

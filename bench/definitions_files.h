#pragma once
// The definitions files the benchmarks measure with, written by one generator: chained
// variables (V1=1, V2=V1+1, ...), functions only (F1[x]=x+1, ...) and the default file, and
// a scratch folder to hold them. No Qt and no benchmark library: the window harness and
// the command-line series use them too.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvique::bench {

// "V1=1", then each variable the one before plus one: every one of them is resolved, in a
// chain as long as the file.
std::string chained_variables(long count);

// "F1[x]=x+1" ... "Fcount[x]=x+count": no variable to resolve, `count` functions to parse.
std::string functions_only(long count);

// What a new definitions file holds (the anchor of every size series).
std::string default_file();

// The sizes of the series, in lines.
inline constexpr std::array<long, 3> kSeriesLines = {1'000, 10'000, 100'000};

// The shapes of a series, by the names the benchmarks print.
enum class FileShape { chained_variables, functions_only };
std::string_view shape_name(FileShape shape);
std::string definitions_of(FileShape shape, long count);

// A folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a definitions file into the folder and gives its path.
    std::filesystem::path write_definitions(std::string_view content) const;

    // Writes any file into the folder and gives its path.
    std::filesystem::path write_file(std::string_view name, std::string_view content) const;

private:
    std::filesystem::path path_;
};

} // namespace norvique::bench

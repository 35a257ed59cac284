// The three readers of the definitions file on arbitrary bytes (as read from the file,
// through the readers' text entry, which the file readers use once the file is read), and
// what they promise about each other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "definitions_file.h"
#include "fuzz_support.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace norvique;
    using norvique::fuzz::require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fuzz::TimeLimit limit(bytes);
    const Expected<Definitions, std::string> loaded =
        definitions_from_text(bytes, kDefinitionsFileName);
    const std::vector<std::string> heads = function_heads_from_text(bytes);
    const std::vector<std::string> names = variable_names_from_text(bytes);

    if (!is_valid_utf8(bytes)) {
        require(!loaded.ok(), "a file that is not UTF-8 loads");
        require(heads.empty() && names.empty(), "a file that is not UTF-8 is listed");
        return 0;
    }
    if (!loaded.ok()) {
        require(!loaded.error().empty(), "a failed load without a description");
        require(loaded.error().find_first_of("\r\n") == std::string::npos,
                "a load failure on several lines", loaded.error());
        return 0;
    }
    const Definitions& definitions = loaded.value();
    // A listed variable name is a line with one "=" and no "[": the loader took it too.
    for (const std::string& name : names) {
        require(definitions.variables.find(name).has_value(), "listed variable not loaded", name);
    }
    // Every loaded function stands in the list under its head. (A set of the listed names,
    // so that a file of many functions costs no more than reading it.)
    std::unordered_set<std::string_view> listed;
    for (const std::string& head : heads) {
        const std::string_view text(head);
        if (const std::size_t bracket = text.find('['); bracket != std::string_view::npos) {
            listed.insert(trim(text.substr(0, bracket)));
        }
    }
    for (const auto& [name, function] : definitions.functions) {
        require(listed.contains(name), "loaded function not listed", name);
        require(!function.params.empty(), "a function without a parameter list", name);
    }
    return 0;
}

#include "files.h"

namespace norvique {

std::string size_text(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"octets", "Ko", "Mo", "Go", "To", "Po", "Eo"};
    std::size_t unit = 0;
    std::uint64_t scale = 1;
    while (unit + 1 < std::size(kUnits) && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    const std::uint64_t whole = bytes / scale;
    std::string text = std::to_string(whole);
    if (unit > 0 && whole < 10) {
        // One decimal, cut rather than rounded, so a size never shows as more than it is.
        __extension__ using Wide = unsigned __int128; // ten times a remainder near 2^64
        const auto tenth = static_cast<std::uint64_t>(Wide(bytes % scale) * 10 / scale);
        if (tenth != 0) {
            text += ',';
            text += std::to_string(tenth);
        }
    }
    text += ' ';
    text += kUnits[unit];
    return text;
}

} // namespace norvique

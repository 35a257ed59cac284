#pragma once
// The conversions each system does its own way (iconv, or the code pages of Windows), under
// the rules of system_encoding.cpp: these see only valid UTF-8 and a codeset that is not
// UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace norvique {

struct Conversion {
    enum class Outcome {
        done,
        unsupported, // the system knows no such codeset
        missing,     // a character the codeset cannot hold, at byte `stop` of the input
        failed,      // not converted, for another reason
    };
    Outcome outcome = Outcome::failed;
    std::string bytes;
    std::size_t stop = 0;
};

// The codeset the process runs under, as the system names it.
std::string system_codeset_name();

// UTF-8 to the codeset.
Conversion convert_from_utf8(std::string_view utf8, const std::string& codeset);

// Bytes in the codeset to UTF-8 (Outcome::failed for bytes that are not text there).
Conversion convert_to_utf8(std::string_view bytes, const std::string& codeset);

} // namespace norvique

#pragma once
// The system's default text encoding: the locale's codeset (UTF-8 on a normal desktop).

#include <string>
#include <string_view>

#include "expected.h"

namespace norvique {

// UTF-8 text to the system's encoding. A character it cannot hold is a failure (with a
// French description), never a "?".
Expected<std::string, std::string> encode_for_system(std::string_view utf8);

// Bytes in the system's encoding to UTF-8; invalid bytes are a failure.
Expected<std::string, std::string> decode_from_system(std::string_view bytes);

// The codeset the two functions above use: the process locale's, else the environment's;
// the plain C locale counts as UTF-8.
std::string system_codeset();

// The same conversions with the codeset named (an iconv name such as "ISO-8859-1").
Expected<std::string, std::string> encode_to_codeset(std::string_view utf8,
                                                     const std::string& codeset);
Expected<std::string, std::string> decode_from_codeset(std::string_view bytes,
                                                       const std::string& codeset);

} // namespace norvique

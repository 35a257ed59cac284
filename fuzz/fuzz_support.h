#pragma once
// What the fuzz targets share: a way to stop on a broken promise so that libFuzzer records
// the input.

#include <string_view>

namespace norvique::fuzz {

// Aborts with the message and the failing input's part when `holds` is false.
void require(bool holds, std::string_view what, std::string_view detail = {});

} // namespace norvique::fuzz

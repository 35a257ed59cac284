#pragma once
// The outcome of an operation that gives no value: done, or why not (a French description).
// Operations that give a value return Expected<T, std::string>.

#include <string>

#include "expected.h"

namespace norvique {

struct Done {};

using Status = Expected<Done, std::string>;

} // namespace norvique

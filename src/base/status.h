#pragma once
// The outcome of an operation that gives no value: done, or why not (a French description).
// Operations that give a value return Expected<T, std::string>.

#include <string>

#include "expected.h"

namespace norvique {

struct Done {};

using Status = Expected<Done, std::string>;

// What creating a file that must not replace anything found: it was made, or something
// by that name was already there and was left alone.
enum class CreateOutcome { created, already_exists };

} // namespace norvique

#include "system_calls.h"

namespace norvique {

namespace detail {
constinit const SystemCalls* active_system_calls = &kRealSystemCalls;
}

ReplacedSystemCalls::ReplacedSystemCalls(const SystemCalls& calls)
    : previous_(detail::active_system_calls) {
    detail::active_system_calls = &calls;
}

ReplacedSystemCalls::~ReplacedSystemCalls() {
    detail::active_system_calls = previous_;
}

} // namespace norvique

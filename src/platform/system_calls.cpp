/*
 * Turns error codes into reasons, polls for file locks, and holds the pointer to the table of
 * calls in use, which wait_for_lock goes through and ReplacedSystemCalls swaps for a scope.
 */
#include "system_calls.h"

#include <chrono>
#include <thread>

namespace norvique {

FileReason reason_of(SystemError error) {
    switch (error) {
    case kDanglingLink:
        return FileReason::dangling_link;
    case kIsFolder:
        return FileReason::is_folder;
    case kNotRegular:
        return FileReason::not_regular;
    case kTooLarge:
        return FileReason::too_large;
    case kNoMemory:
        return FileReason::out_of_memory;
    case kBusy:
        return FileReason::busy;
    case kExists:
        return FileReason::exists;
    case kRefused:
        return FileReason::refused;
    case kTooManyLinks:
        return FileReason::too_many_links;
    default:
        // The codes above are negative and the system's are positive, so neither can be mistaken
        // for the other.
        return system_reason_of(error);
    }
}

SystemError wait_for_lock(NativeFile file) {
    // With a 1 ms sleep after each failed try, kBusy comes after three seconds at the earliest.
    constexpr int kAttempts = 3000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool taken = false;
        if (system_calls().try_lock(file, taken) != 0 || taken) {
            return 0; // held, or no locks here: go on without
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return kBusy;
}

namespace detail {
// Constant-initialized, so static initializers elsewhere already find a usable table.
constinit const SystemCalls* active_system_calls = &kRealSystemCalls;
}

ReplacedSystemCalls::ReplacedSystemCalls(const SystemCalls& calls)
    : previous_(detail::active_system_calls) {
    detail::active_system_calls = &calls;
}

ReplacedSystemCalls::~ReplacedSystemCalls() {
    // Nested replacements must end in reverse order, each restoring the table it found.
    detail::active_system_calls = previous_;
}

} // namespace norvique

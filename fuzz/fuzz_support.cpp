#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace norvique::fuzz {

void require(bool holds, std::string_view what, std::string_view detail) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "broken promise: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

namespace {

timespec thread_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now;
}

} // namespace

TimeLimit::TimeLimit(std::string_view input) : input_(input), start_(thread_time()) {}

TimeLimit::~TimeLimit() {
    const timespec end = thread_time();
    const double seconds = static_cast<double>(end.tv_sec - start_.tv_sec) +
                           static_cast<double>(end.tv_nsec - start_.tv_nsec) * 1e-9;
    if (seconds > kMostSecondsPerInput) {
        require(false, "an input took " + std::to_string(seconds) + " s, beyond the limit",
                input_.substr(0, 200));
    }
}

} // namespace norvique::fuzz

#pragma once
// What the fuzz targets share: a way to stop on a broken promise so that libFuzzer records
// the input, and a limit on the time one input may take.

#include <ctime>
#include <string_view>

namespace norvique::fuzz {

// Aborts with the message and the failing input's part when `holds` is false.
void require(bool holds, std::string_view what, std::string_view detail = {});

// No input may take an evaluation a second: the work budgets are there to stop it long
// before. Processor time of this thread, so that a busy machine does not make a finding.
inline constexpr double kMostSecondsPerInput = 1.0;

// Aborts, as a broken promise, when the input has taken more than kMostSecondsPerInput
// from its making to its end. Made first thing in a target, over the whole input.
class TimeLimit {
public:
    explicit TimeLimit(std::string_view input);
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
    ~TimeLimit();

private:
    std::string_view input_;
    timespec start_{};
};

} // namespace norvique::fuzz

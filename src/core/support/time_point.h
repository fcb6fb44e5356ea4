#pragma once

#include <chrono>

namespace corvane {

// The clock of every date the core reads or shows (modification, creation,
// trash and journal times).
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

}  // namespace corvane

// The benchmarks' clock: how long a piece of work takes on the steady clock,
// in seconds or in nanoseconds per operation.
#pragma once

#include <chrono>
#include <cstdint>

namespace bench {

using Clock = std::chrono::steady_clock;

template <typename Work>
Clock::duration Elapsed(Work work) {
    Clock::time_point start = Clock::now();
    work();
    return Clock::now() - start;
}

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work>
double Seconds(Work work) {
    return std::chrono::duration<double>(Elapsed(work)).count();
}

template <typename Work>
double NanosPerOp(int64_t ops, Work work) {
    return std::chrono::duration<double, std::nano>(Elapsed(work)).count() / double(ops);
}

}  // namespace bench

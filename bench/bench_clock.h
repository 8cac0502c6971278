#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

// The clocks the bench commands time with and the median they report.
namespace novra {

using Clock = std::chrono::steady_clock;

// Wall time since `start`, in seconds.
inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time the calling thread has used so far (or that of another clock, such as another thread's):
// a step's wall time on a busy machine also counts the time the thread waited for a processor, this does not.
inline double threadSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The processor time (user and system, all threads) the process has spent so far.
inline double processorSeconds() { return threadSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The median of `values`, 0 for none.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace novra

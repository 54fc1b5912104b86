// Timing helpers for the benchmarks: each figure is printed beside a reference
// measured in the same run, as a ratio.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kovrel::bench {

// The median of several runs, in microseconds.
inline double medianMicros(int runs, const std::function<void()>& work,
                           const std::function<void()>& reset = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (reset)
            reset();
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline std::string formatMicros(double micros)
{
    char text[32];
    if (micros >= 1e6)
        std::snprintf(text, sizeof text, "%.2f s", micros / 1e6);
    else if (micros >= 1e3)
        std::snprintf(text, sizeof text, "%.2f ms", micros / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f µs", micros);
    return text;
}

// One row of the table: what, its figure, the reference and what it is, the ratio.
inline void printRow(const std::string& figure, const std::string& value, const std::string& reference,
                     const std::string& referenceValue, double ratio)
{
    std::printf("| %s | %s | %s | %s | %.2f |\n", figure.c_str(), value.c_str(), reference.c_str(),
                referenceValue.c_str(), ratio);
    std::fflush(stdout);
}

inline void printTimeRow(const std::string& figure, double micros, const std::string& reference,
                         double refMicros)
{
    printRow(figure, formatMicros(micros), reference, formatMicros(refMicros), micros / refMicros);
}

}  // namespace kovrel::bench

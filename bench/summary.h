// SPDX-License-Identifier: MIT
// The console report, then machine-readable "summary NAME VALUE" lines: the
// ratio of two benchmarks' times in the same run, or a benchmark's counter.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchsummary {

// A picture size, as benchmark arguments ("4000/3000") and in summary names ("4000x3000").
struct Size {
    int width = 0;
    int height = 0;
    [[nodiscard]] std::string args() const { return std::to_string(width) + "/" + std::to_string(height); }
    [[nodiscard]] std::string shape() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// The sizes the filter's benchmarks use: a thumbnail, a screen, a 12-megapixel photograph.
inline constexpr Size kSizes[] = {{300, 300}, {1920, 1080}, {4000, 3000}};

// Registers each of kSizes as the benchmark's two arguments, timed in milliseconds.
inline void pictureSizes(benchmark::internal::Benchmark* b)
{
    for (const Size& size : kSizes)
        b->Args({size.width, size.height});
    b->Unit(benchmark::kMillisecond);
}

// Slider releases a benchmark of them runs at each size, counted from
// filterbench::sliderRelease(0): twenty moves of each slider. Benchmarks
// compared with each other run the same releases, since the pass's work
// depends on the amounts.
inline constexpr int kReleases = 60;

// pictureSizes, kReleases iterations at each.
inline void releasesAtPictureSizes(benchmark::internal::Benchmark* b)
{
    pictureSizes(b);
    b->Iterations(kReleases);
}

class Reporter : public benchmark::ConsoleReporter {
public:
    // No colours: they would stand before the first summary line.
    Reporter() : ConsoleReporter(OO_Tabular) {}

    // NAME is the wall time an iteration of `numerator` takes over that of
    // `denominator`; benchmarks are named as printed, without suffixes such as
    // "iterations:1" (e.g. "BM_ReRender/4000/3000").
    void ratio(std::string name, std::string numerator, std::string denominator);
    // NAME is the counter `counter` of `benchmark` (its fastest repetition's).
    void counter(std::string name, std::string benchmark, std::string counter);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Line {
        std::string name, first, second;
        bool isRatio;
    };
    std::vector<Line> m_lines;
    std::map<std::string, double> m_seconds;                  // wall time of one iteration, the best repetition's
    std::map<std::string, std::map<std::string, double>> m_counters;
};

// Initialises the library, runs what the command line selects with the
// report, and prints the summary; main's body.
int run(int argc, char** argv, Reporter& reporter);

}   // namespace benchsummary

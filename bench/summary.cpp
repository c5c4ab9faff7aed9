// SPDX-License-Identifier: MIT
#include "summary.h"

#include <cstdio>
#include <utility>

namespace benchsummary {
namespace {

// Builds the key that both maps use and that names given to ratio and counter must match exactly:
// function "BM_ReRender" with args "4000/3000" gives "BM_ReRender/4000/3000".
std::string keyOf(const benchmark::BenchmarkReporter::Run& run)
{
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

}   // namespace

void Reporter::ratio(std::string name, std::string numerator, std::string denominator)
{
    // Names are not checked here, only looked up in Finalize, so lines can be added before their
    // benchmarks run. They print in the order added.
    m_lines.push_back({std::move(name), std::move(numerator), std::move(denominator), true});
}

void Reporter::counter(std::string name, std::string benchmark, std::string counter)
{
    m_lines.push_back({std::move(name), std::move(benchmark), std::move(counter), false});
}

void Reporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregates such as a mean are not repetitions and must not compete for the fastest; zero
        // iterations would divide by zero below.
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
            continue;
        const std::string key = keyOf(run);
        // Of repeated runs the fastest counts: other work on the machine only ever slows a run down.
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        // A key's first run is inserted and goes on to its counters; on a tie the earlier run's
        // stay.
        const auto [at, first] = m_seconds.try_emplace(key, seconds);
        if (!first && seconds >= at->second)
            continue;
        at->second = seconds;
        for (const auto& [name, value] : run.counters)
            m_counters[key][name] = value.value;
    }
}

void Reporter::Finalize()
{
    ConsoleReporter::Finalize();
    // A line whose benchmarks did not run (filtered out, or failed) is left out.
    for (const Line& line : m_lines) {
        if (line.isRatio) {
            // With 0.003 s over 0.002 s this prints 1.500; a zero denominator prints nothing.
            const auto a = m_seconds.find(line.first), b = m_seconds.find(line.second);
            if (a != m_seconds.end() && b != m_seconds.end() && b->second > 0)
                std::printf("summary %s %.3f\n", line.name.c_str(), a->second / b->second);
            continue;
        }
        const auto counters = m_counters.find(line.first);
        if (counters == m_counters.end())
            continue;
        if (const auto value = counters->second.find(line.second); value != counters->second.end())
            std::printf("summary %s %.3f\n", line.name.c_str(), value->second);
    }
    std::fflush(stdout);
}

int run(int argc, char** argv, Reporter& reporter)
{
    // Takes the flags it recognises out of argv, so the next check sees only leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}   // namespace benchsummary

// SPDX-License-Identifier: MIT
// The per-pixel filter over a photo-like 4000 x 3000 picture: the plain path,
// the fast pass and a memcpy of the same bytes, in megapixels a second.
#include "filter_photo.h"
#include "hsl.h"
#include "pixel_pass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Runs the plain pass, the fast pass and a memcpy over the same 48,000,000 bytes and compares
// their speed. photo builds the picture once; runPass copies it into a work buffer before each
// pass, with the clock stopped, and lets the pass change that buffer in place. RatioReporter
// collects the rates as the runs finish and prints them with their ratios at the end.
constexpr int kWidth = 4000, kHeight = 3000;

const std::vector<std::uint8_t>& photo()
{
    // Built on the first call and then shared. The benchmarks make that call before their loops,
    // so building it is not timed.
    static const std::vector<std::uint8_t> pixels = filterbench::photoPixels(kWidth, kHeight);
    return pixels;
}

// The pass is a template argument, so both run in the same harness. noexcept is part of the
// function type, so a pass without it will not compile here.
template <void (*Pass)(std::span<std::uint8_t>, const filter::HSLAdjustment&) noexcept>
void runPass(benchmark::State& state)
{
    // Worked out once, outside the timing: saturation 30 becomes an offset of 127 * 30 / 100 =
    // 38.1, lightness -20 becomes -25.4, and hue 405 is below 720 and stays as it is.
    const auto adjustment = filter::MakeHSLAdjustment(filterbench::kSaturation,
                                                      filterbench::kLightness, filterbench::kHue);
    std::vector<std::uint8_t> work = photo();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this copy, every pass after the first would filter already filtered pixels.
        std::memcpy(work.data(), photo().data(), work.size());
        state.ResumeTiming();
        Pass(work, adjustment);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_PlainPath(benchmark::State& state) { runPass<filter::AdjustPixelsHSLPlain>(state); }
void BM_FastPass(benchmark::State& state) { runPass<filter::AdjustPixelsHSL>(state); }

void BM_Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> work(photo().size());
    for (auto _ : state) {
        std::memcpy(work.data(), photo().data(), work.size());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_PlainPath)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FastPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Prints megapixels a second beside each row, and the two ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            // The key is the bare function name, without suffixes such as the minimum time, so
            // that the lookups in Finalize match. Dividing by 1e6 gives megapixels.
            if (it != run.counters.end())
                m_rate[run.run_name.function_name] = it->second.value / 1e6;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [name, rate] : m_rate)
            std::printf("%-16s %10.1f MP/s\n", name.c_str(), rate);
        // A benchmark that did not run is missing from the map, and the lookup then yields 0; the
        // tests below skip its ratio and so avoid dividing by zero.
        const double plain = m_rate["BM_PlainPath"], fast = m_rate["BM_FastPass"],
                     copy = m_rate["BM_Memcpy"];
        if (plain > 0 && fast > 0)
            std::printf("fast / plain     %10.1f x\n", fast / plain);
        if (fast > 0 && copy > 0)
            std::printf("memcpy / fast    %10.1f x\n", copy / fast);
    }

private:
    std::map<std::string, double> m_rate;
};

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

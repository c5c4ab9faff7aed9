// SPDX-License-Identifier: MIT
// The per-pixel filter over photo-like pictures of three sizes, as a slider is
// used: every call moves one amount. Beside it the same pass with amounts that
// never change (its tables stay warm), the plain path and a memcpy of the
// same bytes, in megapixels a second.
#include "filter_photo.h"
#include "hsl.h"
#include "pixel_pass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pass = void (*)(std::span<std::uint8_t>, const filter::HSLAdjustment&) noexcept;

const std::vector<std::uint8_t>& photo(int width, int height)
{
    static std::map<std::pair<int, int>, std::vector<std::uint8_t>> pictures;
    auto& pixels = pictures[{width, height}];
    if (pixels.empty())
        pixels = filterbench::photoPixels(width, height);
    return pixels;
}

filter::HSLAdjustment adjustmentOf(const filterbench::Amounts& a)
{
    return filter::MakeHSLAdjustment(a.saturation, a.lightness, a.hue);
}

// Each call starts from the untouched picture, as a re-render does; `amounts`
// gives the amounts of the n-th call.
template <class AmountsOf>
void runPass(benchmark::State& state, Pass pass, AmountsOf amounts)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t>& original = photo(width, height);
    std::vector<std::uint8_t> work = original;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), original.data(), work.size());
        const filter::HSLAdjustment adjustment = amounts();
        state.ResumeTiming();
        pass(work, adjustment);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// One counter for the whole run, so that no two calls of any benchmark see
// the same release: the tables always hold the previous call's amounts.
int g_release = 0;

filter::HSLAdjustment nextRelease()
{
    return adjustmentOf(filterbench::sliderRelease(g_release++));
}

filter::HSLAdjustment samePosition()
{
    return adjustmentOf(filterbench::Amounts{});
}

void BM_FastOneAmount(benchmark::State& state) { runPass(state, filter::AdjustPixelsHSL, nextRelease); }
void BM_FastWarm(benchmark::State& state) { runPass(state, filter::AdjustPixelsHSL, samePosition); }
void BM_Plain(benchmark::State& state) { runPass(state, filter::AdjustPixelsHSLPlain, nextRelease); }

void BM_Memcpy(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t>& original = photo(width, height);
    std::vector<std::uint8_t> work(original.size());
    for (auto _ : state) {
        std::memcpy(work.data(), original.data(), work.size());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Each benchmark runs three times and counts its best run: other work on the
// machine only ever slows a run down. The plain path takes about 65 ns a
// pixel: fixed counts keep the whole program within a minute.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({300, 300})->Args({1920, 1080})->Args({4000, 3000});
}
BENCHMARK(BM_FastOneAmount)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_FastWarm)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_Plain)->Args({300, 300})->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_Plain)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
BENCHMARK(BM_Plain)->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Memcpy)->Apply(sizes)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3);

// Prints the best megapixels a second of each row, then the ratios as summary lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (run.run_type != Run::RT_Iteration || it == run.counters.end())
                continue;
            // "BM_Plain/1920/1080/iterations:4" is kept as "BM_Plain", "1920x1080".
            const std::string& args = run.run_name.args;
            const std::size_t slash = args.find('/');
            const std::string size = args.substr(0, slash) + "x" + args.substr(slash + 1);
            double& best = m_rate[{run.run_name.function_name, size}];
            best = std::max(best, it->second.value / 1e6);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [key, rate] : m_rate)
            std::printf("%-18s %-10s %10.1f MP/s\n", key.first.c_str(), key.second.c_str(), rate);
        for (const char* size : {"300x300", "1920x1080", "4000x3000"}) {
            ratio("fast_over_plain_one_amount_", size, "BM_FastOneAmount", "BM_Plain");
            ratio("fast_over_plain_warm_", size, "BM_FastWarm", "BM_Plain");
            ratio("memcpy_over_fast_", size, "BM_Memcpy", "BM_FastOneAmount");
        }
    }

private:
    void ratio(const char* name, const std::string& size, const char* over, const char* under)
    {
        const double a = m_rate[{over, size}], b = m_rate[{under, size}];
        if (a > 0 && b > 0)
            std::printf("summary %s%s %.1f\n", name, size.c_str(), a / b);
    }
    std::map<std::pair<std::string, std::string>, double> m_rate;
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

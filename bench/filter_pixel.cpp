// SPDX-License-Identifier: MIT
// The per-pixel filter over photo-like pictures of three sizes, as a slider is
// used: every call moves one amount. Beside it the same pass with amounts that
// never change (its tables stay warm), the plain path and a memcpy of the
// same bytes.
#include "filter_photo.h"
#include "hsl.h"
#include "pixel_pass.h"
#include "summary.h"

#include <benchmark/benchmark.h>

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

// Each benchmark runs three times and its best run counts (see the
// summary). The plain path takes about 65 ns a pixel: fixed counts keep the
// whole program within a minute.
using benchsummary::pictureSizes;
BENCHMARK(BM_FastOneAmount)->Apply(pictureSizes)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_FastWarm)->Apply(pictureSizes)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_Plain)->Args({300, 300})->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_Plain)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
BENCHMARK(BM_Plain)->Args({4000, 3000})->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Memcpy)->Apply(pictureSizes)->MinTime(0.2)->Repetitions(3);

}   // namespace

int main(int argc, char** argv)
{
    benchsummary::Reporter reporter;
    for (const benchsummary::Size& size : benchsummary::kSizes) {
        const std::string shape = size.shape(), args = size.args();
        reporter.ratio("fast_over_plain_one_amount_" + shape, "BM_Plain/" + args, "BM_FastOneAmount/" + args);
        reporter.ratio("fast_over_plain_warm_" + shape, "BM_Plain/" + args, "BM_FastWarm/" + args);
        reporter.ratio("memcpy_over_fast_" + shape, "BM_FastOneAmount/" + args, "BM_Memcpy/" + args);
    }
    return benchsummary::run(argc, argv, reporter);
}

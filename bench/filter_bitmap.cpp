// SPDX-License-Identifier: MIT
// SETFILTER on 32-bit bitmaps of three sizes as slider releases call it, one
// amount changing each time; beside it the same with amounts that never
// change (warm tables), the plain per-pixel path, a BitBlt and a memcpy of
// the same pixels.
#include "filter_photo.h"
#include "gdi.h"
#include "hsl.h"
#include "owned.h"
#include "pixel_pass.h"
#include "set_filter.h"
#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 32-bit bottom-up DIB section holding the photo-like picture, put back
// before every call so that each call filters the same pixels.
struct Picture {
    gdi::OwnedBitmap handle;
    std::uint8_t* bits = nullptr;
    std::vector<std::uint8_t> original;

    Picture(int width, int height) : original(filterbench::photoPixels(width, height))
    {
        gdi::BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        handle.reset(gdi::CreateDIBSection(gdi::HDC::Null, &info, gdi::DIB_RGB_COLORS, &memory, nullptr, 0));
        bits = static_cast<std::uint8_t*>(memory);
        restore();
    }
    void restore() { std::memcpy(bits, original.data(), original.size()); }
};

int widthOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int heightOf(const benchmark::State& state) { return static_cast<int>(state.range(1)); }
void countPixels(benchmark::State& state)
{
    // One iteration handles width times height pixels, 90,000 for 300 x 300.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// Runs SETFILTER once an iteration with the amounts `amountsOf` gives for
// each, on pixels put back outside the timing.
template <class Amounts>
void runSetFilter(benchmark::State& state, Amounts amountsOf)
{
    Picture picture(widthOf(state), heightOf(state));
    if (picture.bits == nullptr) {
        state.SkipWithError("no picture");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        picture.restore();
        const filterbench::Amounts a = amountsOf();
        state.ResumeTiming();
        filter::SETFILTER(0, gdi::raw(picture.handle.get()), a.saturation, a.lightness, a.hue);
    }
    countPixels(state);
}

// The headline: every call is the next slider release of a session, so the
// pass makes the table of the amount that moved.
void BM_SetFilter(benchmark::State& state)
{
    int release = 0;
    runSetFilter(state, [&release] { return filterbench::sliderRelease(release++); });
}

// Warm tables: the same amounts every call, as no slider release gives.
void BM_SetFilterWarmTables(benchmark::State& state)
{
    runSetFilter(state, [] { return filterbench::Amounts{}; });
}

// The plain path the fast pass is held to, over the same pixels and releases.
void BM_PlainPath(benchmark::State& state)
{
    int release = 0;
    const std::vector<std::uint8_t> original = filterbench::photoPixels(widthOf(state), heightOf(state));
    std::vector<std::uint8_t> work = original;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), original.data(), work.size());
        const filterbench::Amounts a = filterbench::sliderRelease(release++);
        const filter::HSLAdjustment adjustment = filter::MakeHSLAdjustment(a.saturation, a.lightness, a.hue);
        state.ResumeTiming();
        filter::AdjustPixelsHSLPlain(work, adjustment);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

void BM_BitBlt(benchmark::State& state)
{
    const Picture from(widthOf(state), heightOf(state)), to(widthOf(state), heightOf(state));
    const gdi::OwnedDC source = gdi::memoryDC();
    const gdi::OwnedDC destination = gdi::memoryDC();
    const gdi::Selection sourceHeld(source.get(), from.handle.get());
    const gdi::Selection destinationHeld(destination.get(), to.handle.get());
    for (auto _ : state) {
        gdi::BitBlt(destination.get(), 0, 0, widthOf(state), heightOf(state), source.get(), 0, 0, gdi::SRCCOPY);
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

void BM_Memcpy(benchmark::State& state)
{
    const Picture picture(widthOf(state), heightOf(state));
    std::vector<std::uint8_t> copy(picture.original.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), picture.bits, copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

using benchsummary::pictureSizes;
BENCHMARK(BM_SetFilter)->Apply(benchsummary::releasesAtPictureSizes);
BENCHMARK(BM_SetFilterWarmTables)->Apply(pictureSizes);
// Slow enough that a few releases tell; its work does not depend on the amounts.
BENCHMARK(BM_PlainPath)->Apply(pictureSizes)->Iterations(3);
BENCHMARK(BM_BitBlt)->Apply(pictureSizes);
BENCHMARK(BM_Memcpy)->Apply(pictureSizes);

}   // namespace

int main(int argc, char** argv)
{
    benchsummary::Reporter reporter;
    for (const benchsummary::Size& size : benchsummary::kSizes) {
        const std::string args = size.args(), shape = size.shape();
        reporter.ratio("setfilter_over_copy_" + shape, "BM_SetFilter/" + args, "BM_Memcpy/" + args);
        reporter.ratio("setfilter_warm_over_copy_" + shape, "BM_SetFilterWarmTables/" + args, "BM_Memcpy/" + args);
        reporter.ratio("plain_over_setfilter_" + shape, "BM_PlainPath/" + args, "BM_SetFilter/" + args);
    }
    return benchsummary::run(argc, argv, reporter);
}

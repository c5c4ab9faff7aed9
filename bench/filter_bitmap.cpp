// SPDX-License-Identifier: MIT
// SETFILTER on 32-bit bitmaps of three sizes, beside a BitBlt and a memcpy of
// the same pixels, in megapixels a second.
#include "filter_photo.h"
#include "gdi.h"
#include "set_filter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times the whole-bitmap filter call beside a BitBlt and a memcpy of pictures of the same size.
// Picture owns a bitmap whose pixel memory is written directly through bits, and keeps the
// starting bytes in original. The filter changes the bitmap in place, so both filter benchmarks
// call restore before each run, with the clock stopped; otherwise a run would be fed the last
// one's output. All four benchmarks count pixels as items, which makes their rates comparable.
struct Picture {
    gdi::HBITMAP handle = gdi::HBITMAP::Null;
    std::uint8_t* bits = nullptr;
    std::vector<std::uint8_t> original;

    Picture(int width, int height) : original(filterbench::photoPixels(width, height))
    {
        gdi::BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        // The pixel memory belongs to the bitmap, so bits is valid only until the handle is
        // deleted.
        handle = gdi::CreateDIBSection(gdi::HDC::Null, &info, gdi::DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<std::uint8_t*>(memory);
        restore();
    }
    ~Picture() { gdi::DeleteObject(handle); }
    // A copy would delete the same handle a second time.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    // One memcpy is enough because 32-bit rows have no padding: 300 x 300 is 360,000 bytes on both
    // sides.
    void restore() { std::memcpy(bits, original.data(), original.size()); }
};

int widthOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int heightOf(const benchmark::State& state) { return static_cast<int>(state.range(1)); }
void countPixels(benchmark::State& state)
{
    // One iteration handles width times height pixels, 90,000 for 300 x 300.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// Amounts that stay the same from call to call: a picture re-rendered while
// the tables of the previous render still hold.
void BM_SetFilter(benchmark::State& state)
{
    Picture picture(widthOf(state), heightOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        picture.restore();
        state.ResumeTiming();
        // The hue amount is 405, a slider position of 45 plus the 360 that APPLYSETFILTER adds.
        filter::SETFILTER(0, gdi::raw(picture.handle), filterbench::kSaturation, filterbench::kLightness,
                          filterbench::kHue);
    }
    countPixels(state);
}

// Every call moves the saturation and the hue, as no slider can: both tables
// are filled again each time.
void BM_SetFilterNewAmounts(benchmark::State& state)
{
    Picture picture(widthOf(state), heightOf(state));
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        picture.restore();
        ++step;
        state.ResumeTiming();
        // step % 2 alternates, so no call repeats the amounts of the one before: saturation 31 and
        // hue 406, then 30 and 405, and so on.
        filter::SETFILTER(0, gdi::raw(picture.handle), filterbench::kSaturation + step % 2,
                          filterbench::kLightness, filterbench::kHue + step % 2);
    }
    countPixels(state);
}

void BM_BitBlt(benchmark::State& state)
{
    Picture from(widthOf(state), heightOf(state)), to(widthOf(state), heightOf(state));
    // Each bitmap gets its own context, since a bitmap can be selected into only one at a time.
    const gdi::HDC source = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HDC destination = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HBITMAP oldSource = gdi::SelectObject(source, from.handle);
    const gdi::HBITMAP oldDestination = gdi::SelectObject(destination, to.handle);
    for (auto _ : state) {
        gdi::BitBlt(destination, 0, 0, widthOf(state), heightOf(state), source, 0, 0, gdi::SRCCOPY);
        benchmark::ClobberMemory();
    }
    // The old bitmaps go back before the contexts are deleted, so neither picture is still
    // selected when its destructor deletes the handle at the end of the function.
    gdi::SelectObject(source, oldSource);
    gdi::SelectObject(destination, oldDestination);
    gdi::DeleteDC(source);
    gdi::DeleteDC(destination);
    countPixels(state);
}

void BM_Memcpy(benchmark::State& state)
{
    Picture picture(widthOf(state), heightOf(state));
    // Allocated and filled before the loop, so only the copying is timed.
    std::vector<std::uint8_t> copy(picture.original.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), picture.bits, copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

// Shared by all four benchmarks, so each row has a counterpart of the same size in the others.
void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({300, 300})->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SetFilter)->Apply(sizes);
BENCHMARK(BM_SetFilterNewAmounts)->Apply(sizes);
BENCHMARK(BM_BitBlt)->Apply(sizes);
BENCHMARK(BM_Memcpy)->Apply(sizes);

}   // namespace

BENCHMARK_MAIN();

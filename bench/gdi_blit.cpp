// SPDX-License-Identifier: MIT
// BitBlt between alike 32-bit bitmaps should run at memcpy speed; the
// colour filter makes two such copies of the whole picture per re-render.
// The 8-bit copy out shows the cost of the nearest-colour search.
#include "gdi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times BitBlt of a 4000 x 3000 picture from a 32-bit bitmap into a 32-bit and an 8-bit one, with
// a memcpy of the same bytes as the yardstick. Pair makes both bitmaps, selects each into its own
// context and undoes all of it at the end, outside the timed loops. The two 32-bit copies report
// bytes and the 8-bit one reports pixels, so their rates are not in the same unit.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// The product is 48,000,000; starting from std::size_t makes the whole multiplication run in that
// type.
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

gdi::BITMAPINFO info(std::uint16_t depth)
{
    gdi::BITMAPINFO i;
    i.bmiHeader.biWidth = kWidth;
    i.bmiHeader.biHeight = kHeight;
    i.bmiHeader.biBitCount = depth;
    // An 8-bit bitmap needs a colour table. The factors 7 and 13 wrap at 256, so entry 40 is 40,
    // 24, 8, and the colours are scattered instead of forming a grey ramp.
    if (depth == 8)
        for (int c = 0; c < 256; ++c)
            i.bmiColors.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c * 7),
                                   static_cast<std::uint8_t>(c * 13), 0});
    return i;
}

// A picture-sized source and destination, each in its own memory context.
struct Pair {
    explicit Pair(std::uint16_t toDepth)
    {
        const gdi::BITMAPINFO from = info(32);
        const gdi::BITMAPINFO to = info(toDepth);
        void* bits = nullptr;
        source = gdi::CreateDIBSection(gdi::HDC::Null, &from, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* p = static_cast<std::uint8_t*>(bits);
        // Keeps bits 24 to 31 of the product, so neighbouring bytes differ widely: i = 1 gives 158
        // and i = 2 gives 60.
        for (std::size_t i = 0; i < kBytes; ++i)
            p[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);   // a busy picture
        // Depth 32 takes a compatible bitmap, any other a DIB section with the table from info.
        // That call reuses bits, which is harmless because p has already filled the source.
        destination = toDepth == 32 ? gdi::CreateCompatibleBitmap(gdi::HDC::Null, kWidth, kHeight)
                                    : gdi::CreateDIBSection(gdi::HDC::Null, &to, gdi::DIB_RGB_COLORS, &bits,
                                                            nullptr, 0);
        // Both contexts exist by now, as their member initialisers run before the constructor's
        // body. The previous bitmaps are kept for the destructor.
        oldSource = gdi::SelectObject(sourceDC, source);
        oldDestination = gdi::SelectObject(destinationDC, destination);
    }
    ~Pair()
    {
        // The order matters: GDI does not delete a bitmap that is still selected, so the old ones
        // go back first and the bitmaps are deleted last.
        gdi::SelectObject(sourceDC, oldSource);
        gdi::SelectObject(destinationDC, oldDestination);
        gdi::DeleteDC(sourceDC);
        gdi::DeleteDC(destinationDC);
        gdi::DeleteObject(source);
        gdi::DeleteObject(destination);
    }
    gdi::HDC sourceDC = gdi::CreateCompatibleDC(gdi::HDC::Null);
    gdi::HDC destinationDC = gdi::CreateCompatibleDC(gdi::HDC::Null);
    gdi::HBITMAP source, destination, oldSource, oldDestination;
};

void BitBlt32To32(benchmark::State& state)
{
    const Pair pair(32);
    for (auto _ : state) {
        const bool ok = gdi::BitBlt(pair.destinationDC, 0, 0, kWidth, kHeight, pair.sourceDC, 0, 0, gdi::SRCCOPY);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BitBlt32To32)->Unit(benchmark::kMillisecond);

void MemcpySameBytes(benchmark::State& state)
{
    // Filling both buffers here touches their memory before the clock starts, so first-use page
    // faults are not timed.
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);

void BitBlt32To8(benchmark::State& state)
{
    const Pair pair(8);
    for (auto _ : state) {
        const bool ok = gdi::BitBlt(pair.destinationDC, 0, 0, kWidth, kHeight, pair.sourceDC, 0, 0, gdi::SRCCOPY);
        benchmark::DoNotOptimize(ok);
    }
    // Counts pixels, since a pixel is 4 bytes in the source but 1 in the destination.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BitBlt32To8)->Unit(benchmark::kMillisecond);

}   // namespace

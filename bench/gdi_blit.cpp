// SPDX-License-Identifier: MIT
// BitBlt between alike 32-bit bitmaps should run at memcpy speed; the colour
// filter makes two such copies of the whole picture per re-render. Rows of
// 24 and 8 bits into 32, as loading a picture converts them, go through row
// converters. The 8-bit copy out shows the cost of the nearest-colour search.
#include "gdi.h"
#include "owned.h"
#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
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

gdi::OwnedBitmap busySection(std::uint16_t depth)
{
    const gdi::BITMAPINFO i = info(depth);
    void* bits = nullptr;
    gdi::OwnedBitmap section(gdi::CreateDIBSection(gdi::HDC::Null, &i, gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* p = static_cast<std::uint8_t*>(bits);
    const std::size_t bytes = p == nullptr ? 0 : gdi::dibStride(kWidth, depth) * kHeight;
    for (std::size_t n = 0; n < bytes; ++n)
        p[n] = static_cast<std::uint8_t>(n * 2654435761u >> 24);   // a busy picture
    return section;
}

// A picture-sized source and destination, each in its own memory context;
// a 32-bit destination is a device-dependent bitmap, as the tool's are.
struct Pair {
    Pair(std::uint16_t fromDepth, std::uint16_t toDepth) : source(busySection(fromDepth))
    {
        const gdi::BITMAPINFO to = info(toDepth);
        void* bits = nullptr;
        destination.reset(toDepth == 32 ? gdi::CreateCompatibleBitmap(gdi::HDC::Null, kWidth, kHeight)
                                        : gdi::CreateDIBSection(gdi::HDC::Null, &to, gdi::DIB_RGB_COLORS, &bits,
                                                                nullptr, 0));
        sourceHeld = gdi::Selection(sourceDC.get(), source.get());
        destinationHeld = gdi::Selection(destinationDC.get(), destination.get());
    }
    [[nodiscard]] bool copy() const
    {
        return gdi::BitBlt(destinationDC.get(), 0, 0, kWidth, kHeight, sourceDC.get(), 0, 0, gdi::SRCCOPY);
    }

    // Declared so that the selections are undone before anything is deleted.
    gdi::OwnedBitmap source, destination;
    gdi::OwnedDC sourceDC = gdi::memoryDC();
    gdi::OwnedDC destinationDC = gdi::memoryDC();
    gdi::Selection sourceHeld, destinationHeld;
};

template <std::uint16_t From, std::uint16_t To>
void BitBlt(benchmark::State& state)
{
    const Pair pair(From, To);
    for (auto _ : state) {
        const bool ok = pair.copy();
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BitBlt<32, 32>)->Unit(benchmark::kMillisecond);
BENCHMARK(BitBlt<24, 32>)->Unit(benchmark::kMillisecond);
BENCHMARK(BitBlt<8, 32>)->Unit(benchmark::kMillisecond);
BENCHMARK(BitBlt<32, 8>)->Unit(benchmark::kMillisecond);

void MemcpySameBytes(benchmark::State& state)
{
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char** argv)
{
    benchsummary::Reporter reporter;
    for (const char* pair : {"32, 32", "24, 32", "8, 32", "32, 8"}) {
        std::string name = pair;
        name.replace(name.find(", "), 2, "_to_");
        reporter.ratio("bitblt_" + name + "_over_memcpy_4000x3000", std::string("BitBlt<") + pair + ">",
                       "MemcpySameBytes");
    }
    return benchsummary::run(argc, argv, reporter);
}

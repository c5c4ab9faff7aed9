// SPDX-License-Identifier: MIT
// Loading a 12-megapixel 24-bit file held in memory: parse, then make the device-dependent bitmap.
#include "bmp_file.h"
#include "bmp_reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;

void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bottom-up 24-bit file with a gradient, so no row is like another.
std::vector<std::uint8_t> makeFile()
{
    const auto stride = static_cast<std::uint32_t>(gdi::dibStride(kWidth, 24));
    const std::uint32_t pixelBytes = stride * kHeight;
    std::vector<std::uint8_t> file;
    file.reserve(54 + pixelBytes);
    file.push_back('B');
    file.push_back('M');
    putLittle(file, 54 + pixelBytes, 4);
    putLittle(file, 0, 4);
    putLittle(file, 54, 4);
    for (const std::uint32_t field : {40U, kWidth, kHeight})
        putLittle(file, field, 4);
    putLittle(file, 1, 2);
    putLittle(file, 24, 2);
    for (int i = 0; i < 6; ++i)
        putLittle(file, 0, 4);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            file.push_back(static_cast<std::uint8_t>(x));
            file.push_back(static_cast<std::uint8_t>(y));
            file.push_back(static_cast<std::uint8_t>(x + y));
        }
        for (std::uint32_t pad = kWidth * 3; pad < stride; ++pad)
            file.push_back(0);
    }
    return file;
}

void loadRgb24(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = makeFile();
    const gdi::HDC dc = gdi::CreateCompatibleDC(gdi::HDC::Null);
    for (auto _ : state) {
        const bmp::LoadResult result = bmp::load(file, dc);
        if (result.status != bmp::Status::Ok)
            state.SkipWithError("the file did not load");
    }
    gdi::DeleteDC(dc);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(loadRgb24)->Unit(benchmark::kMillisecond);

// The parser alone: headers and bounds, no pixel is touched.
void parseRgb24(benchmark::State& state)
{
    const std::vector<std::uint8_t> file = makeFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp::parse(file));
}
BENCHMARK(parseRgb24)->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();

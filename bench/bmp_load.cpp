// SPDX-License-Identifier: MIT
// Loading a 12-megapixel file from disk into the picture control's bitmap, as
// the user waits for it, at 24 bits, 8 bits with a 256-entry palette and 32
// bits, beside a memcpy of the file's bytes; and the parser alone.
#include "bmp_reader.h"
#include "photo_file.h"
#include "picture.h"
#include "summary.h"
#include "window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kDepths[] = {24, 8, 32};

std::string pathOf(int depth) { return "bench_bmp_load_" + std::to_string(depth) + ".bmp"; }

// The three files, written once and removed at exit.
class Files {
public:
    Files()
    {
        for (const int depth : kDepths)
            m_sizes[depth] = benchfiles::writePhotoFile(pathOf(depth), kWidth, kHeight, depth);
    }
    ~Files()
    {
        for (const int depth : kDepths)
            std::remove(pathOf(depth).c_str());
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    [[nodiscard]] std::uint64_t size(int depth) const { return m_sizes.at(depth); }

private:
    std::map<int, std::uint64_t> m_sizes;
};

const Files& files()
{
    static const Files f;
    return f;
}

// What the user waits for after choosing the file: the picture control reads
// it, makes its bitmap, and lets the previous one go.
void BM_LoadFile(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    if (files().size(depth) == 0) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const std::unique_ptr<kit::TWindow> window(kit::TWindow::New({.top = 0, .left = 0, .bottom = 35, .right = 50}));
    kit::TBitmap* picture = kit::TBitmap::New(
        {.top = 50, .left = 0, .width = 300, .height = 300, .lNoBorder = true, .oWnd = window.get(), .lScroll = true,
         .lPixel = true});
    const std::string path = pathOf(depth);
    for (auto _ : state) {
        picture->LoadBMP(path);
        if (picture->hBitmap == gdi::HBITMAP::Null)
            state.SkipWithError("the file did not load");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files().size(depth)));
}

void BM_FileMemcpy(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(files().size(static_cast<int>(state.range(0))));
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The parser alone: headers and bounds, no pixel is touched.
void BM_Parse(benchmark::State& state)
{
    std::ifstream in(pathOf(24), std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state)
        benchmark::DoNotOptimize(bmp::parse(file));
}

void depths(benchmark::internal::Benchmark* b)
{
    for (const int depth : kDepths)
        b->Arg(depth);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_LoadFile)->Apply(depths);
BENCHMARK(BM_FileMemcpy)->Apply(depths);
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    static_cast<void>(files());
    benchsummary::Reporter reporter;
    const std::string shape = benchsummary::Size{kWidth, kHeight}.shape();
    for (const int depth : kDepths) {
        const std::string bits = std::to_string(depth);
        reporter.ratio("load_over_copy_" + bits + "bit_" + shape, "BM_LoadFile/" + bits, "BM_FileMemcpy/" + bits);
    }
    return benchsummary::run(argc, argv, reporter);
}

// SPDX-License-Identifier: MIT
// APPLYSETFILTER (delete, duplicate, filter) on the real picture control at three sizes,
// beside a plain copy of the same bytes; and the peak memory of a 4000 x 3000 picture
// loaded and re-rendered the way the tool does it.
#include "adjust_window.h"
#include "bitmap_functions.h"
#include "filter_photo.h"
#include "picture.h"
#include "window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A bottom-up 32-bit bitmap file of the photo-like picture.
std::vector<std::uint8_t> photoFile(int width, int height)
{
    const std::vector<std::uint8_t> pixels = filterbench::photoPixels(width, height);
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(static_cast<std::uint32_t>(54 + pixels.size()), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(32, 2);
    for (int i = 0; i < 6; ++i)
        put(0, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A window with the picture control alone, holding a loaded picture and its untouched copy.
struct Scene {
    std::unique_ptr<kit::TWindow> window{kit::TWindow::New({.top = 0, .left = 0, .bottom = 35, .right = 50})};
    kit::TBitmap* picture = kit::TBitmap::New({.top = 50, .left = 0, .width = 300, .height = 300,
                                               .lNoBorder = true, .oWnd = window.get(), .lScroll = true,
                                               .lPixel = true});
    gdi::HBITMAP untouched = gdi::HBITMAP::Null;

    Scene(int width, int height)
    {
        const std::string path = "bench_app_rerender.bmp";
        const std::vector<std::uint8_t> file = photoFile(width, height);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        picture->LoadBMP(path);
        std::remove(path.c_str());
        untouched = kit::DuplicateBitmap(picture->hBitmap);
    }
    ~Scene() { gdi::DeleteObject(untouched); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
};

void countPixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_ReRender(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        app::APPLYSETFILTER(*scene.picture, gdi::raw(scene.untouched), "", 30, -20, 45);
    countPixels(state);
}

void BM_PlainCopy(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

// Peak resident memory over the process's life, in MiB, after a load and a
// re-render of a 4000 x 3000 picture: the picture's three copies at 48 MB each
// (untouched, shown, scratch) sit above what the process needed before.
void BM_PeakMemory(benchmark::State& state)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        Scene scene(4000, 3000);
        app::APPLYSETFILTER(*scene.picture, gdi::raw(scene.untouched), "", 30, -20, 45);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    state.counters["peak_MiB"] = static_cast<double>(after.ru_maxrss) / 1024.0;
    state.counters["before_MiB"] = static_cast<double>(before.ru_maxrss) / 1024.0;
}

#define SIZES ->Args({300, 300})->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond)
// First, so that the process's peak is this scene's and not a later benchmark's.
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReRender) SIZES;
BENCHMARK(BM_PlainCopy) SIZES;

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

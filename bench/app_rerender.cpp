// SPDX-License-Identifier: MIT
// APPLYSETFILTER (delete, duplicate, filter) on the real picture control at
// three sizes as slider releases call it, beside the fast pass alone on the
// same pixels with the same amounts and a plain copy of the same bytes; and
// the memory of a 4000 x 3000 picture loaded and re-rendered the way the tool
// does it.
#include "adjust_window.h"
#include "bitmap_functions.h"
#include "filter_photo.h"
#include "hsl.h"
#include "owned.h"
#include "photo_file.h"
#include "picture.h"
#include "pixel_pass.h"
#include "summary.h"
#include "window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A window with the picture control alone, holding a loaded picture and its
// untouched copy, as the File action leaves them.
struct Scene {
    std::unique_ptr<kit::TWindow> window{kit::TWindow::New({.top = 0, .left = 0, .bottom = 35, .right = 50})};
    kit::TBitmap* picture = kit::TBitmap::New({.top = 50, .left = 0, .width = 300, .height = 300,
                                               .lNoBorder = true, .oWnd = window.get(), .lScroll = true,
                                               .lPixel = true});
    gdi::OwnedBitmap untouched;

    Scene(int width, int height)
    {
        const std::string path = "bench_app_rerender.bmp";
        static_cast<void>(benchfiles::writePhotoFile(path, width, height, 32));
        picture->LoadBMP(path);
        std::remove(path.c_str());
        untouched.reset(kit::DuplicateBitmap(picture->hBitmap));
    }

    // One slider release with the amounts as SETFILTER takes them.
    void release(const filterbench::Amounts& a) const
    {
        // APPLYSETFILTER adds the 360 to the hue itself.
        app::APPLYSETFILTER(*picture, gdi::raw(untouched.get()), "", static_cast<int>(a.saturation),
                            static_cast<int>(a.lightness), static_cast<int>(a.hue) - 360);
    }
};

void countPixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_ReRender(benchmark::State& state)
{
    int release = 0;
    const Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (scene.untouched.get() == gdi::HBITMAP::Null) {
        state.SkipWithError("the picture did not load");
        return;
    }
    for (auto _ : state)
        scene.release(filterbench::sliderRelease(release++));
    countPixels(state);
}

// What the re-render is built around: the fast pass over the same pixels
// with the same releases, the pixels put back outside the timing.
void BM_FastPass(benchmark::State& state)
{
    int release = 0;
    const std::vector<std::uint8_t> original =
        filterbench::photoPixels(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> work = original;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), original.data(), work.size());
        const filterbench::Amounts a = filterbench::sliderRelease(release++);
        state.ResumeTiming();
        filter::AdjustPixelsHSL(work, filter::MakeHSLAdjustment(a.saturation, a.lightness, a.hue));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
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

double residentMiB()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Peak resident memory over the process's life, in MiB, after a load and
// two re-renders of a 4000 x 3000 picture, and what is resident after them
// in picture-sized buffers (48 MB each) above what the process held before:
// the untouched copy, the picture shown and the scratch's kept memory.
void BM_PeakMemory(benchmark::State& state)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double residentBefore = residentMiB();
    double residentAfter = 0;
    for (auto _ : state) {
        const Scene scene(4000, 3000);
        scene.release(filterbench::sliderRelease(0));
        scene.release(filterbench::sliderRelease(1));
        residentAfter = residentMiB();
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    constexpr double kPictureMiB = 4000.0 * 3000.0 * 4.0 / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = static_cast<double>(after.ru_maxrss) / 1024.0;
    state.counters["before_MiB"] = static_cast<double>(before.ru_maxrss) / 1024.0;
    state.counters["resident_pictures"] = (residentAfter - residentBefore) / kPictureMiB;
}

// First, so that the process's peak is this scene's and not a later benchmark's.
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReRender)->Apply(benchsummary::releasesAtPictureSizes);
BENCHMARK(BM_FastPass)->Apply(benchsummary::releasesAtPictureSizes);
BENCHMARK(BM_PlainCopy)->Apply(benchsummary::pictureSizes);

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchsummary::Reporter reporter;
    for (const benchsummary::Size& size : benchsummary::kSizes) {
        const std::string args = size.args(), shape = size.shape();
        reporter.ratio("rerender_over_pass_" + shape, "BM_ReRender/" + args, "BM_FastPass/" + args);
        reporter.ratio("rerender_over_copy_" + shape, "BM_ReRender/" + args, "BM_PlainCopy/" + args);
    }
    reporter.counter("peak_MiB_4000x3000", "BM_PeakMemory", "peak_MiB");
    reporter.counter("resident_pictures_after_rerender_4000x3000", "BM_PeakMemory", "resident_pictures");
    return benchsummary::run(argc, argv, reporter);
}

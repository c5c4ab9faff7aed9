// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the bitmap reader; a crash, an overread or a leaked GDI object is a finding.
#include "bmp_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {
std::size_t g_liveAtStart = 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A run-length file of a few bytes may declare the largest picture we
    // take; a smaller budget keeps each run fast and drives the refusal path.
    gdi::setBitmapByteLimit(std::uint64_t{64} << 20);
    g_liveAtStart = gdi::liveObjectCount();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const gdi::HDC screen = gdi::GetDC(gdi::HWND::Null);
    {
        const bmp::LoadResult result = bmp::load(std::span<const std::uint8_t>(data, size), screen);
        if ((result.status == bmp::Status::Ok) != static_cast<bool>(result.bitmap))
            __builtin_trap();
    }
    gdi::ReleaseDC(gdi::HWND::Null, screen);
    if (gdi::liveObjectCount() != g_liveAtStart)
        __builtin_trap();
    return 0;
}

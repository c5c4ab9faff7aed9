// SPDX-License-Identifier: MIT
// The one table of GDI objects: what each handle names, and their lifetimes.
#pragma once

#include "gdi.h"
#include "pixel_format.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

namespace gdi::detail {

struct FreeBytes {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
};
using PixelMemory = std::unique_ptr<std::uint8_t, FreeBytes>;

struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    // Device-dependent bitmaps keep the bottom row first, as the DIBs copied
    // into and out of them mostly do, so that such copies are one memcpy.
    bool topDown = false;
    bool section = false;   // a DIB section hands its memory out through bmBits
    PixelFormat format;
    PixelMemory pixels;
    std::uint32_t selectedInto = 0;   // the device context holding it, 0 for none

    [[nodiscard]] Surface surface() noexcept
    {
        return {pixels.get(), stride, width, height, topDown, &format};
    }
};

struct DeviceContext {
    bool memory = true;   // false: a window's context from GetDC
    HWND window = HWND::Null;
    std::uint32_t bitmap = 0;   // memory contexts only
    std::uint32_t palette = 0;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
    std::uint32_t selections = 0;   // device contexts holding it
};

struct Object {
    bool stock = false;
    std::variant<DeviceContext, Bitmap, Palette> body;
};

// Looks a live object up; null for 0, stale handles and other kinds.
[[nodiscard]] Bitmap* findBitmap(std::uint32_t handle) noexcept;
[[nodiscard]] DeviceContext* findDC(std::uint32_t handle) noexcept;
[[nodiscard]] Palette* findPalette(std::uint32_t handle) noexcept;
[[nodiscard]] Object* findObject(std::uint32_t handle) noexcept;

// Stores an object under a fresh handle; 0 when no handle or memory is left.
[[nodiscard]] std::uint32_t addObject(Object&& object) noexcept;
void removeObject(std::uint32_t handle) noexcept;

[[nodiscard]] std::uint32_t stockBitmap() noexcept;
[[nodiscard]] std::uint32_t stockPalette() noexcept;

// Makes a bitmap with zeroed pixels after checking its size against the byte
// limit; false when it is too large or memory runs out.
[[nodiscard]] bool allocateBitmap(Bitmap& bitmap, std::int64_t width, std::int64_t height) noexcept;

}   // namespace gdi::detail

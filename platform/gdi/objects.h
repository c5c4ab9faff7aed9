// SPDX-License-Identifier: MIT
// The one table of GDI objects: what each handle names, and their lifetimes.
#pragma once

#include "gdi.h"
#include "pixel_format.h"
#include "storage.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace gdi::detail {

struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t stride = 0;
    // Device-dependent bitmaps keep the bottom row first, as the DIBs copied
    // into and out of them mostly do, so that such copies are one memcpy.
    bool topDown = false;
    bool section = false;   // a DIB section hands its memory out through bmBits
    PixelFormat format;
    PixelStorage pixels;
    std::uint32_t selectedInto = 0;   // the device context holding it, 0 for none

    // Whether writing this area sets every byte of the pixels: the whole
    // bitmap, in rows with no padding.
    [[nodiscard]] bool wholeArea(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const noexcept
    {
        return x == 0 && y == 0 && w == width && h == height
            && stride * 8 == static_cast<std::size_t>(width) * format.bitsPerPixel;
    }
    // The rows to read.
    [[nodiscard]] ConstSurface readable() noexcept
    {
        return {pixels.read(), stride, width, height, topDown, &format};
    }
    // The rows to write, this bitmap's alone; see PixelStorage::write. A null
    // base when memory runs out.
    [[nodiscard]] Surface writable(bool everyByte) noexcept
    {
        return {pixels.write(everyByte), stride, width, height, topDown, &format};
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

// Makes a bitmap's pixels, all zero (a device-dependent bitmap's read as
// zero), after checking their size against the byte limit; false when they
// are too large or memory runs out. Sets `section` first.
[[nodiscard]] bool allocateBitmap(Bitmap& bitmap, std::int64_t width, std::int64_t height) noexcept;

}   // namespace gdi::detail

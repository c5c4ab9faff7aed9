// SPDX-License-Identifier: MIT
// Bit-block transfers between the bitmaps of two memory device contexts.
#include "objects.h"

#include "seam.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gdi {

using namespace detail;

namespace {

Bitmap* heldBitmap(HDC hdc) noexcept
{
    const DeviceContext* dc = findDC(raw(hdc));
    return dc && dc->memory ? findBitmap(dc->bitmap) : nullptr;
}

// Moves a negative start of either rectangle to 0 on both, shrinking the extent.
void clipStart(std::int64_t& a, std::int64_t& b, std::int64_t& extent) noexcept
{
    const std::int64_t shift = std::max({std::int64_t{0}, -a, -b});
    a += shift;
    b += shift;
    extent -= shift;
}

}   // namespace

static bool bitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   std::uint32_t rop) noexcept
{
    Bitmap* to = heldBitmap(destination);
    Bitmap* from = heldBitmap(source);
    if (rop != SRCCOPY || to == nullptr || from == nullptr || width < 0 || height < 0)
        return false;
    std::int64_t dx = x, dy = y, sx = sourceX, sy = sourceY, w = width, h = height;
    clipStart(dx, sx, w);
    clipStart(dy, sy, h);
    w = std::min({w, std::int64_t{to->width} - dx, std::int64_t{from->width} - sx});
    h = std::min({h, std::int64_t{to->height} - dy, std::int64_t{from->height} - sy});
    if (w <= 0 || h <= 0)
        return true;
    try {
        ConstSurface src = readOnly(from->surface());
        std::vector<std::uint8_t> snapshot;
        if (from == to) {
            // One bitmap on both sides: read from a copy so that overlapping
            // areas come out as they were before the copy.
            const std::size_t bytes = from->stride * static_cast<std::size_t>(from->height);
            snapshot.assign(from->pixels.get(), from->pixels.get() + bytes);
            src.base = snapshot.data();
        }
        convertArea(src, static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), to->surface(),
                    static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), static_cast<std::int32_t>(w),
                    static_cast<std::int32_t>(h));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            std::uint32_t rop) noexcept
{
    return observed("BitBlt",
                    {number(destination), x, y, width, height, number(source), sourceX, sourceY, rop},
                    [&] { return bitBlt(destination, x, y, width, height, source, sourceX, sourceY, rop); });
}

}   // namespace gdi

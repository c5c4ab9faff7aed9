// SPDX-License-Identifier: MIT
// Bit-block transfers between the bitmaps of two memory device contexts.
#include "convert.h"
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

// A whole device-dependent bitmap copied onto another of its format and
// shape: the copy can share its pixels, as nothing but BitBlt sees them.
bool sharable(const Bitmap& from, std::int64_t sx, std::int64_t sy, const Bitmap& to, std::int64_t dx,
              std::int64_t dy, std::int64_t w, std::int64_t h) noexcept
{
    return &from != &to && !from.section && !to.section && from.width == to.width && from.height == to.height
        && from.stride == to.stride && from.topDown == to.topDown && from.wholeArea(sx, sy, w, h)
        && to.wholeArea(dx, dy, w, h) && from.format.sameAs(to.format);
}

// Copies an area already clipped to both bitmaps; false when memory runs out.
bool transfer(Bitmap& from, std::int32_t sx, std::int32_t sy, Bitmap& to, std::int32_t dx, std::int32_t dy,
              std::int32_t w, std::int32_t h) noexcept
{
    if (sharable(from, sx, sy, to, dx, dy, w, h)) {
        to.pixels.share(from.pixels);
        return true;
    }
    try {
        // Everything that can fail comes before the destination is touched.
        AreaCopy copy(from.format, to.format, static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h));
        ConstSurface src = from.readable();
        std::vector<std::uint8_t> snapshot;
        if (&from == &to) {
            // One bitmap on both sides: read from a copy so that overlapping
            // areas come out as they were before the copy.
            snapshot.assign(src.base, src.base + from.stride * static_cast<std::size_t>(from.height));
            src.base = snapshot.data();
        }
        const Surface dst = to.writable(to.wholeArea(dx, dy, w, h));
        if (src.base == nullptr || dst.base == nullptr)
            return false;
        copy(src, sx, sy, dst, dx, dy, w, h);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    return transfer(*from, static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), *to,
                    static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), static_cast<std::int32_t>(w),
                    static_cast<std::int32_t>(h));
}

bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            std::uint32_t rop) noexcept
{
    return observed("BitBlt",
                    {number(destination), x, y, width, height, number(source), sourceX, sourceY, rop},
                    [&] { return bitBlt(destination, x, y, width, height, source, sourceX, sourceY, rop); });
}

}   // namespace gdi

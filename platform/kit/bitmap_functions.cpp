// SPDX-License-Identifier: MIT
// DuplicateBitmap copies through two memory device contexts, as a blit between screen-format contexts.
#include "bitmap_functions.h"

#include "owned.h"

namespace kit {

gdi::HBITMAP DuplicateBitmap(gdi::HBITMAP source) noexcept
{
    gdi::BITMAP shape;
    if (gdi::GetObjectA(source, static_cast<int>(sizeof shape), &shape) == 0)
        return gdi::HBITMAP::Null;

    const gdi::OwnedDC from = gdi::memoryDC();
    const gdi::OwnedDC to = gdi::memoryDC(from.get());
    if (!from || !to)
        return gdi::HBITMAP::Null;

    // Declared before the selections, so that it is deleted after they let it go.
    gdi::OwnedBitmap copy;
    const gdi::Selection sourceHeld(from.get(), source);
    if (!sourceHeld)
        return gdi::HBITMAP::Null;   // held by another context, so it cannot be read
    // Compatible with the context that holds the source: the copy takes its format.
    copy.reset(gdi::CreateCompatibleBitmap(from.get(), shape.bmWidth, shape.bmHeight));
    if (!copy)
        return gdi::HBITMAP::Null;
    const gdi::Selection copyHeld(to.get(), copy.get());
    if (!copyHeld || !gdi::BitBlt(to.get(), 0, 0, shape.bmWidth, shape.bmHeight, from.get(), 0, 0, gdi::SRCCOPY))
        return gdi::HBITMAP::Null;
    return copy.release();   // the caller owns it now; the selections are undone as they go
}

bool IsGdiObject(std::uint32_t handle) noexcept { return gdi::GetObjectType(handle) != 0; }

}   // namespace kit

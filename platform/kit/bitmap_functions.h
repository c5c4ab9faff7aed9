// SPDX-License-Identifier: MIT
// The kit's bitmap helpers: a pixel-exact copy of a bitmap, and whether a handle is alive.
#pragma once

#include "gdi.h"

#include <cstdint>

namespace kit {

// A new bitmap of the same width, height, colour format and pixels, owned by
// the caller; Null when `source` is no bitmap or the copy cannot be made.
// The palette is not copied, and `source` is left as it was.
[[nodiscard]] gdi::HBITMAP DuplicateBitmap(gdi::HBITMAP source) noexcept;

// True exactly when the handle names a live GDI object of any type; false for 0.
[[nodiscard]] bool IsGdiObject(std::uint32_t handle) noexcept;
[[nodiscard]] inline bool IsGdiObject(gdi::HBITMAP handle) noexcept { return IsGdiObject(gdi::raw(handle)); }

}   // namespace kit

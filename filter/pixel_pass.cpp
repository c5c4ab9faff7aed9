// SPDX-License-Identifier: MIT
// The filter over a run of pixels.
#include "pixel_pass.h"

#include <cstddef>

namespace filter {

void AdjustPixelsHSLPlain(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    for (std::size_t i = 0; i + 4 <= bgrx.size(); i += 4) {
        const RGBBytes out = AdjustPixelHSL(bgrx[i + 2], bgrx[i + 1], bgrx[i], adjustment);
        bgrx[i] = out.blue;
        bgrx[i + 1] = out.green;
        bgrx[i + 2] = out.red;
    }
}

void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    AdjustPixelsHSLPlain(bgrx, adjustment);
}

}   // namespace filter

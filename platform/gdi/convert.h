// SPDX-License-Identifier: MIT
// Pixel copies between formats: rows as they are when the formats match,
// rows of the common formats through a row converter, otherwise through an
// 8-bit red, green and blue colour per pixel.
#pragma once

#include "pixel_format.h"

#include <cstdint>
#include <memory>

namespace gdi::detail {

// Copies of areas from one format to another, made ready before any pixel is
// touched: whatever a copy needs to allocate, it allocates here, so that a
// destination is never left half written.
class AreaCopy {
public:
    // Which way pixels of different formats go.
    enum class Road : std::uint8_t {
        Fastest,   // a row converter where one serves the pair of formats
        Plain,     // every pixel through the reader and the writer: the reference
    };

    // For about `pixels` pixels in all. Throws std::bad_alloc only.
    AreaCopy(const PixelFormat& from, const PixelFormat& to, std::uint64_t pixels, Road road = Road::Fastest);
    AreaCopy(const AreaCopy&) = delete;
    AreaCopy& operator=(const AreaCopy&) = delete;
    ~AreaCopy();

    // Copies a width x height area, already clipped to both surfaces, whose
    // formats are the two given.
    void operator()(const ConstSurface& src, std::int32_t sx, std::int32_t sy, const Surface& dst, std::int32_t dx,
                    std::int32_t dy, std::int32_t width, std::int32_t height) noexcept;

private:
    class Converter;
    std::unique_ptr<Converter> m_converter;   // null for formats alike
};

// One area copied at once. Throws std::bad_alloc only, before writing.
void convertArea(const ConstSurface& src, std::int32_t sx, std::int32_t sy, const Surface& dst, std::int32_t dx,
                 std::int32_t dy, std::int32_t width, std::int32_t height,
                 AreaCopy::Road road = AreaCopy::Road::Fastest);

}   // namespace gdi::detail

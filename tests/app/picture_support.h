// SPDX-License-Identifier: MIT
// Test pictures written as .bmp files, and what the colour filter makes of their pixels.
#pragma once

#include "hsl.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace apptest {

// Pixels as 0x00RRGGBB, top row first, the way gdi::readPixels gives them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
};

// Colours that differ in every channel from pixel to pixel, greys and pure
// colours included, so that a wrong row, column or channel order shows.
inline Picture patterned(int width, int height, unsigned seed)
{
    Picture p{width, height, {}};
    p.rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto ux = static_cast<unsigned>(x);
            const auto uy = static_cast<unsigned>(y);
            const unsigned r = (ux * 7 + seed * 31) & 0xFF;
            const unsigned g = (uy * 13 + seed * 17) & 0xFF;
            const unsigned b = (ux * uy + seed * 5) & 0xFF;
            p.rgb.push_back((x + y) % 9 == 0 ? r * 0x010101U : r << 16 | g << 8 | b);
        }
    }
    return p;
}

namespace detail {

inline void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// File header and a 40-byte info header, rows bottom-up.
inline std::vector<std::uint8_t> headers(const Picture& p, std::uint16_t bpp, std::uint32_t colours)
{
    const auto stride = (static_cast<std::uint32_t>(p.width) * bpp + 31) / 32 * 4;
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put(out, offset + stride * static_cast<std::uint32_t>(p.height), 4);
    put(out, 0, 4);
    put(out, offset, 4);
    put(out, 40, 4);
    put(out, static_cast<std::uint32_t>(p.width), 4);
    put(out, static_cast<std::uint32_t>(p.height), 4);
    put(out, 1, 2);
    put(out, bpp, 2);
    put(out, 0, 4);   // BI_RGB
    put(out, stride * static_cast<std::uint32_t>(p.height), 4);
    put(out, 2835, 4);
    put(out, 2835, 4);
    put(out, colours, 4);
    put(out, 0, 4);
    return out;
}

inline void padRow(std::vector<std::uint8_t>& out, std::size_t rowStart)
{
    while ((out.size() - rowStart) % 4 != 0)
        out.push_back(0);
}

}   // namespace detail

inline std::vector<std::uint8_t> bmp24(const Picture& p)
{
    std::vector<std::uint8_t> out = detail::headers(p, 24, 0);
    for (int y = p.height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.rgb[static_cast<std::size_t>(y * p.width + x)];
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        detail::padRow(out, rowStart);
    }
    return out;
}

// 8 bits with a full 256-entry colour table, so the control keeps a palette:
// pixel i shows entry i % 256, the colour the picture has there.
inline std::vector<std::uint8_t> bmp8(const Picture& p)
{
    std::vector<std::uint8_t> out = detail::headers(p, 8, 256);
    for (std::size_t i = 0; i < 256; ++i)
        detail::put(out, i < p.rgb.size() ? p.rgb[i] : 0, 4);
    for (int y = p.height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < p.width; ++x)
            out.push_back(static_cast<std::uint8_t>((y * p.width + x) % 256));
        detail::padRow(out, rowStart);
    }
    return out;
}

// The picture an 8-bit file of bmp8 shows.
inline Picture throughColourTable(const Picture& p)
{
    Picture shown = p;
    for (std::size_t i = 0; i < shown.rgb.size(); ++i)
        shown.rgb[i] = p.rgb[i % 256];
    return shown;
}

inline bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Every pixel through the filter once, with the amounts as the sliders hold
// them; the hue reaches the filter 360 higher.
inline std::vector<std::uint32_t> filtered(const std::vector<std::uint32_t>& rgb, int nSat, int nLig, int nHue)
{
    const filter::HSLAdjustment adjustment = filter::MakeHSLAdjustment(nSat, nLig, nHue + 360);
    std::vector<std::uint32_t> out;
    out.reserve(rgb.size());
    for (const std::uint32_t c : rgb) {
        const filter::RGBBytes b = filter::AdjustPixelHSL(static_cast<std::uint8_t>(c >> 16),
                                                          static_cast<std::uint8_t>(c >> 8),
                                                          static_cast<std::uint8_t>(c), adjustment);
        out.push_back(std::uint32_t{b.red} << 16 | std::uint32_t{b.green} << 8 | b.blue);
    }
    return out;
}

}   // namespace apptest

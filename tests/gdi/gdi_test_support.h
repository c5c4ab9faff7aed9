// SPDX-License-Identifier: MIT
// Helpers for the GDI tests: a leak-checking fixture, bitmaps made from
// plain pixel lists, and reading any bitmap back as colours.
#pragma once

#include "gdi.h"
#include "gdi_support.h"
#include "owned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace gdi::test {

// Every test must give back every object it made.
using testsupport::LeakChecked;
using GdiTest = LeakChecked<>;

inline BITMAPINFO dibInfo(int width, int height, std::uint16_t depth, std::uint32_t compression = BI_RGB)
{
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = depth;
    info.bmiHeader.biCompression = compression;
    return info;
}

// A DIB section and its memory, deleted when it goes.
struct Section {
    OwnedBitmap bitmap;
    std::uint8_t* bits = nullptr;

    [[nodiscard]] HBITMAP handle() const noexcept { return bitmap.get(); }
};

inline Section makeSection(const BITMAPINFO& info)
{
    void* bits = nullptr;
    OwnedBitmap bitmap(CreateDIBSection(HDC::Null, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    return {std::move(bitmap), static_cast<std::uint8_t*>(bits)};
}

// Pixels as 0x00RRGGBB words in a top-down 32-bit section, the form the
// tests compare.
inline Section makeTopDown32(int width, int height, const std::vector<std::uint32_t>& pixels = {})
{
    Section s = makeSection(dibInfo(width, height < 0 ? height : -height, 32));
    if (s.bits != nullptr && !pixels.empty())
        std::memcpy(s.bits, pixels.data(), pixels.size() * 4);
    return s;
}

// Names table rows after their `name` field.
struct ByName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

// Table rows print as their name rather than as raw bytes.
template <class Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Copies with BitBlt from one bitmap to another through two fresh contexts.
inline bool blit(HBITMAP to, int x, int y, int width, int height, HBITMAP from, int sx, int sy)
{
    const OwnedDC dst = memoryDC();
    const OwnedDC src = memoryDC();
    const gdi::Selection toHeld(dst.get(), to);
    const gdi::Selection fromHeld(src.get(), from);
    return BitBlt(dst.get(), x, y, width, height, src.get(), sx, sy, SRCCOPY);
}

// Every pixel of a bitmap as words, top row first (see gdi::readPixels).
inline std::vector<std::uint32_t> readBack(HBITMAP bitmap) { return readPixels(bitmap).rgb; }

// Writes 32-bit words, top row first, into any bitmap.
inline void writeIn(HBITMAP bitmap, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const Section in = makeTopDown32(width, height, pixels);
    blit(bitmap, 0, 0, width, height, in.handle(), 0, 0);
}

}   // namespace gdi::test

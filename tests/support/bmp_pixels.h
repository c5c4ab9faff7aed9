// SPDX-License-Identifier: MIT
// Test helpers for bitmaps: read a bitmap's pixels back, and check that no GDI object leaked.
#pragma once

#include "gdi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::testing {

// A bitmap's pixels as 0x00RRGGBB, top row first.
struct Pixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> rgb;
};

// Copies the bitmap into a 32-bit top-down DIB section and reads it there,
// the way the picture control paints it. Empty when it cannot.
inline Pixels readPixels(gdi::HBITMAP bitmap)
{
    Pixels out;
    gdi::BITMAP shape;
    if (gdi::GetObjectA(bitmap, static_cast<int>(sizeof shape), &shape) == 0)
        return out;
    gdi::BITMAPINFO info;
    info.bmiHeader.biWidth = shape.bmWidth;
    info.bmiHeader.biHeight = -shape.bmHeight;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const gdi::HBITMAP section = gdi::CreateDIBSection(gdi::HDC::Null, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    const gdi::HDC from = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HDC to = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HBITMAP oldFrom = gdi::SelectObject(from, bitmap);
    const gdi::HBITMAP oldTo = gdi::SelectObject(to, section);
    if (oldFrom != gdi::HBITMAP::Null && oldTo != gdi::HBITMAP::Null
        && gdi::BitBlt(to, 0, 0, shape.bmWidth, shape.bmHeight, from, 0, 0, gdi::SRCCOPY)) {
        out.width = shape.bmWidth;
        out.height = shape.bmHeight;
        const auto* words = static_cast<const std::uint32_t*>(bits);
        out.rgb.assign(words, words + std::size_t(shape.bmWidth) * std::size_t(shape.bmHeight));
        for (std::uint32_t& p : out.rgb)
            p &= 0x00FFFFFF;
    }
    gdi::SelectObject(from, oldFrom);
    gdi::SelectObject(to, oldTo);
    gdi::DeleteDC(from);
    gdi::DeleteDC(to);
    gdi::DeleteObject(section);
    return out;
}

// Fails the test when it ends with more or fewer live GDI objects than it began with.
class GdiLeakCheck : public virtual ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart); }
    std::size_t m_liveAtStart = gdi::liveObjectCount();
};

}   // namespace kit::testing

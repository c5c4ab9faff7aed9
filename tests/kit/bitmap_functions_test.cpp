// SPDX-License-Identifier: MIT
// DuplicateBitmap and IsGdiObject: exact copies in every format, refusals, and nothing leaked.
#include "bitmap_functions.h"
#include "gdi_support.h"
#include "owned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using gdi::readPixels;

// A DIB section of the given depth whose bytes count up, so every pixel
// differs from its neighbours; indexed depths get a colour table of their own.
gdi::OwnedBitmap makeSection(std::int32_t width, std::int32_t height, std::uint16_t bpp)
{
    gdi::BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = bpp;
    // Green is 255 - i, so no two entries are the same colour even where the other two wrap past
    // 255: entry 40 is blue 24, green 215, red 120. A copy with the wrong table or indices
    // therefore reads differently.
    if (bpp <= 8) {
        for (std::uint32_t i = 0; i < (1U << bpp); ++i)
            info.bmiColors.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                                      static_cast<std::uint8_t>(i * 3), 0});
    }
    void* bits = nullptr;
    gdi::OwnedBitmap section(gdi::CreateDIBSection(gdi::HDC::Null, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
    // If the section could not be made there is nothing to fill, and the caller finds the empty
    // owner.
    if (bits != nullptr) {
        // A negative height means rows stored from the top, so the size uses its absolute value: 4
        // x -7 at 32 bits is 16 * 7 = 112 bytes.
        const std::uint64_t bytes = gdi::dibStride(static_cast<std::uint32_t>(width), bpp)
                                    * static_cast<std::uint64_t>(height < 0 ? -height : height);
        auto* p = static_cast<std::uint8_t*>(bits);
        // 37 is odd, so the low byte runs through all 256 values before repeating: 11, 48, 85 and
        // so on. Padding is filled too.
        for (std::uint64_t i = 0; i < bytes; ++i)
            p[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return section;
}

struct DuplicateCase {
    std::string name;
    std::int32_t width, height;
    std::uint16_t bpp;
};

// The leak check is the fixture base, so the parameter comes in through the separate interface
// instead of TestWithParam.
class DuplicateBitmapTest : public testsupport::GdiLeakCheck, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateBitmapTest, CopiesSizeFormatAndPixels)
{
    const DuplicateCase& c = GetParam();
    gdi::OwnedBitmap source = makeSection(c.width, c.height, c.bpp);
    ASSERT_TRUE(source);
    // Read before the copy is made, so that the later reading can show whether copying altered the
    // source.
    const gdi::Pixels before = readPixels(source.get());

    gdi::OwnedBitmap copy(kit::DuplicateBitmap(source.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    gdi::BITMAP a;
    gdi::BITMAP b;
    ASSERT_NE(gdi::GetObjectA(source.get(), static_cast<int>(sizeof a), &a), 0);
    ASSERT_NE(gdi::GetObjectA(copy.get(), static_cast<int>(sizeof b), &b), 0);
    EXPECT_EQ(b.bmWidth, a.bmWidth);
    // Compared with the source's own report, not with the case, whose height may be negative.
    EXPECT_EQ(b.bmHeight, a.bmHeight);
    EXPECT_EQ(b.bmBitsPixel, a.bmBitsPixel);
    EXPECT_EQ(b.bmWidthBytes, a.bmWidthBytes);
    const gdi::Pixels copied = readPixels(copy.get());
    EXPECT_EQ(copied.width, c.width);
    EXPECT_EQ(copied.rgb, before.rgb);
    EXPECT_EQ(readPixels(source.get()).rgb, before.rgb);   // the source is left as it was

    // Neither is left selected anywhere: both can be deleted at once.
    EXPECT_TRUE(gdi::DeleteObject(copy.release()));
    // release() empties the owner, so the handle is not deleted a second time at the end of the
    // scope.
    EXPECT_TRUE(gdi::DeleteObject(source.release()));
}

// All but the 32-bit case have rows that end in unused bits: 13 of 32 bits, 7 nibbles of 8, 9
// bytes of 12, 10 of 12 and 33 of 36.
INSTANTIATE_TEST_SUITE_P(Formats, DuplicateBitmapTest, ::testing::Values(
    DuplicateCase{"Mono", 13, 5, 1},
    DuplicateCase{"Pal4", 7, 3, 4},
    DuplicateCase{"Pal8", 9, 4, 8},
    DuplicateCase{"Rgb16", 5, 6, 16},
    DuplicateCase{"Rgb24", 11, 3, 24},
    DuplicateCase{"Rgb32TopDown", 4, -7, 32}),
    [](const auto& row) { return row.param.name; });

class DuplicateRefusal : public testsupport::GdiLeakCheck {};

TEST_F(DuplicateRefusal, DeviceDependentBitmapCopiesToo)
{
    // Two rows of nine bytes, each padded to twelve, the bottom row first.
    constexpr std::uint8_t rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    static_assert(sizeof rows == 24);
    gdi::BITMAPINFO info;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    const gdi::OwnedBitmap source(
        gdi::CreateDIBitmap(gdi::HDC::Null, &info.bmiHeader, gdi::CBM_INIT, rows, &info, gdi::DIB_RGB_COLORS));
    ASSERT_TRUE(source);
    const gdi::OwnedBitmap copy(kit::DuplicateBitmap(source.get()));
    // Top row first, so it begins with the second stored row: bytes 10, 11, 12 are blue, green,
    // red and read as 0x0C0B0A.
    const std::vector<std::uint32_t> expected{0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807};
    EXPECT_EQ(readPixels(source.get()).rgb, expected);
    EXPECT_EQ(readPixels(copy.get()).rgb, expected);
}

TEST_F(DuplicateRefusal, NullStaleAndOtherObjectsGiveNull)
{
    EXPECT_EQ(kit::DuplicateBitmap(gdi::HBITMAP::Null), gdi::HBITMAP::Null);
    // The value is kept after its object is deleted, which makes it a stale handle.
    const gdi::HBITMAP stale = makeSection(2, 2, 24).release();
    ASSERT_TRUE(gdi::DeleteObject(stale));
    EXPECT_EQ(kit::DuplicateBitmap(stale), gdi::HBITMAP::Null);
    const gdi::OwnedDC dc = gdi::memoryDC();
    // A live handle of another kind; the cast gets it past the type check, so the refusal has to
    // come at run time.
    EXPECT_EQ(kit::DuplicateBitmap(static_cast<gdi::HBITMAP>(gdi::raw(dc.get()))), gdi::HBITMAP::Null);
}

// A bitmap can sit in one device context at a time, so one held elsewhere
// cannot be read: the copy is refused rather than made from the wrong pixels.
TEST_F(DuplicateRefusal, BitmapHeldByAnotherContextGivesNull)
{
    const gdi::OwnedBitmap source = makeSection(4, 4, 24);
    const gdi::OwnedDC holder = gdi::memoryDC();
    // Declared after the section and the context it ties together, so it is destroyed before
    // either of them.
    const gdi::Selection held(holder.get(), source.get());
    ASSERT_TRUE(held);
    EXPECT_EQ(kit::DuplicateBitmap(source.get()), gdi::HBITMAP::Null);
}

TEST_F(DuplicateRefusal, CopyAboveTheMemoryLimitGivesNull)
{
    const gdi::OwnedBitmap source = makeSection(64, 64, 32);
    const std::uint64_t limit = gdi::bitmapByteLimit();
    // One byte less than the 16384 the copy needs. The source is made first, while the old limit
    // still holds.
    gdi::setBitmapByteLimit(64 * 64 * 4 - 1);
    EXPECT_EQ(kit::DuplicateBitmap(source.get()), gdi::HBITMAP::Null);
    // The limit outlasts this test, so it is put back. The check above is an EXPECT, which lets a
    // failing run reach this line.
    gdi::setBitmapByteLimit(limit);
}

TEST(IsGdiObject, TrueExactlyForLiveObjects)
{
    EXPECT_FALSE(kit::IsGdiObject(0U));
    EXPECT_FALSE(kit::IsGdiObject(0xDEADBEEFU));
    gdi::OwnedBitmap ownedBitmap(gdi::CreateCompatibleBitmap(gdi::HDC::Null, 1, 1));
    gdi::OwnedDC ownedDc = gdi::memoryDC();
    gdi::LOGPALETTE log;
    log.palPalEntry.resize(2);
    gdi::OwnedPalette ownedPalette(gdi::CreatePalette(&log));
    // Plain handle values, kept so that they can still be asked about once their owners have
    // deleted the objects.
    const gdi::HBITMAP bitmap = ownedBitmap.get();
    const gdi::HDC dc = ownedDc.get();
    const gdi::HPALETTE palette = ownedPalette.get();
    EXPECT_TRUE(kit::IsGdiObject(bitmap));
    EXPECT_TRUE(kit::IsGdiObject(gdi::raw(dc)));
    EXPECT_TRUE(kit::IsGdiObject(gdi::raw(palette)));
    ownedBitmap.reset();
    ownedDc.reset();
    ownedPalette.reset();
    // Nothing is created between the resets and these checks, so none of the three values can have
    // been given to a new object.
    EXPECT_FALSE(kit::IsGdiObject(bitmap));
    EXPECT_FALSE(kit::IsGdiObject(gdi::raw(dc)));
    EXPECT_FALSE(kit::IsGdiObject(gdi::raw(palette)));
}

}   // namespace

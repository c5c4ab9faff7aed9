// SPDX-License-Identifier: MIT
// The bitmap pass through the GDI layer: every pixel of every format, and
// every road out that must leave the bitmap as it was and nothing behind.
#include "set_filter.h"

#include "gdi.h"
#include "hsl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs SETFILTER on real bitmaps made through the GDI layer and compares their memory with what
// AdjustPixelHSL gives for the saved bytes. A test makes a Section, fills it through its bits
// pointer, calls the filter with raw handles and then inspects the same memory. The fixture counts
// live GDI objects when it is built and again in TearDown, so a test must delete what it made and
// the filter must leave nothing behind.
class SetFilterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The limit outlives a test, so a lowered one would reach the tests that follow.
        gdi::setBitmapByteLimit(gdi::kDefaultBitmapByteLimit);
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }
    std::size_t m_liveAtStart = gdi::liveObjectCount();
};

// Owns nothing: the test deletes the handle, and bits points into the bitmap's memory, so it must
// not be used after that.
struct Section {
    gdi::HBITMAP handle = gdi::HBITMAP::Null;
    std::uint8_t* bits = nullptr;
    std::size_t bytes = 0;
};

// A negative height asks for rows stored from the top down, so its absolute value gives the row
// count. Rows are padded to 4 bytes: 3 pixels of 24 bits take 12 bytes, and 4 such rows make 48.
Section makeSection(int width, int height, std::uint16_t depth, std::vector<gdi::RGBQUAD> colours = {})
{
    gdi::BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = depth;
    info.bmiColors = std::move(colours);
    void* bits = nullptr;
    const gdi::HBITMAP h = gdi::CreateDIBSection(gdi::HDC::Null, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0);
    const auto rows = static_cast<std::size_t>(height < 0 ? -height : height);
    return {h, static_cast<std::uint8_t*>(bits),
            static_cast<std::size_t>(gdi::dibStride(static_cast<std::uint32_t>(width), depth)) * rows};
}

// The same seed gives the same bytes. Padding and fourth bytes are filled too, so a stray write
// there shows up.
std::vector<std::uint8_t> noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

struct Amounts {
    double saturation, lightness, hue;
};

// ---- Every pixel of a true-colour bitmap ------------------------------------

struct FormatCase {
    std::string name;
    std::uint16_t depth;
    int width, height;
    Amounts amounts;
};
// The fixture already derives from Test, so the parameter comes in by WithParamInterface;
// TestWithParam would add a second Test base.
class SetFilterFormats : public SetFilterTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SetFilterFormats, AdjustsEveryPixelAndNoPaddingByte)
{
    const FormatCase c = GetParam();
    const Section s = makeSection(c.width, c.height, c.depth);
    ASSERT_NE(s.handle, gdi::HBITMAP::Null);
    const std::vector<std::uint8_t> before = noise(s.bytes, 1104);
    std::memcpy(s.bits, before.data(), s.bytes);

    filter::SETFILTER(0, gdi::raw(s.handle), c.amounts.saturation, c.amounts.lightness, c.amounts.hue);

    const auto adjustment = filter::MakeHSLAdjustment(c.amounts.saturation, c.amounts.lightness, c.amounts.hue);
    const std::size_t pixelBytes = c.depth / 8u;
    const std::size_t stride = s.bytes / static_cast<std::size_t>(c.height < 0 ? -c.height : c.height);
    for (std::size_t i = 0; i < s.bytes; ++i) {
        // With 3 pixels of 24 bits in a 12-byte row, byte 7 is pixel 2, channel 1, and byte 10
        // comes out as pixel 3, past the width and so padding.
        const std::size_t x = (i % stride) / pixelBytes, channel = (i % stride) % pixelBytes;
        if (x >= static_cast<std::size_t>(c.width) || channel == 3) {
            // Row padding, and byte 3 of a 32-bit pixel, which carries no colour.
            EXPECT_EQ(s.bits[i], before[i]) << "byte " << i;
            continue;
        }
        const std::size_t p = i - channel;
        // The input comes from the saved copy, since the bitmap has been overwritten by now.
        // Memory order is blue, green, red.
        const filter::RGBBytes want = filter::AdjustPixelHSL(before[p + 2], before[p + 1], before[p], adjustment);
        const std::uint8_t expected[3] = {want.blue, want.green, want.red};
        EXPECT_EQ(s.bits[i], expected[channel]) << "byte " << i << " of pixel " << x;
    }
    gdi::DeleteObject(s.handle);
}
// Widths 3 and 5 at 24 bits leave 3 and 1 bytes of padding a row. The width 65535 is the last one
// accepted; the TooWide case below goes one further.
INSTANTIATE_TEST_SUITE_P(Bitmaps, SetFilterFormats, ::testing::Values(
    FormatCase{"OnePixel", 32, 1, 1, {40, -30, 480}},
    FormatCase{"Rgb24ThreeWide", 24, 3, 4, {100, 100, 540}},
    FormatCase{"Rgb24FiveWide", 24, 5, 3, {-100, -100, 180}},
    FormatCase{"Rgb32", 32, 17, 9, {0, 0, 360}},
    FormatCase{"Rgb32TopDown", 32, 6, -5, {25, 60, 300}},
    FormatCase{"Widest", 32, 65535, 1, {10, 10, 370}}),
    [](const auto& row) { return row.param.name; });

// ---- A palette bitmap: colours in by the palette, out to its nearest entry --

TEST_F(SetFilterTest, PaletteBitmapTakesTheNearestEntryAndKeepsItsPalette)
{
    // The fields run blue, green, red, so {0, 0, 255, 0} is red and {50, 100, 200, 0} has red 200.
    const std::vector<gdi::RGBQUAD> palette = {
        {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0},
        {0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {128, 128, 128, 0}, {50, 100, 200, 0},
        {200, 100, 50, 0}, {64, 64, 191, 0}, {191, 64, 64, 0}, {127, 127, 127, 0}};
    const int width = 7, height = 2;
    const Section s = makeSection(width, height, 8, palette);
    ASSERT_NE(s.handle, gdi::HBITMAP::Null);
    // The remainder keeps indices inside the 14 entries, so the lookups in palette below stay in
    // range.
    for (std::size_t i = 0; i < s.bytes; ++i)
        s.bits[i] = static_cast<std::uint8_t>(i % palette.size());
    const std::vector<std::uint8_t> before(s.bits, s.bits + s.bytes);

    filter::SETFILTER(0, gdi::raw(s.handle), 100, 0, 480);

    // Nearest by squared distance in red, green and blue, the lowest index on a tie.
    const auto adjustment = filter::MakeHSLAdjustment(100, 0, 480);
    const auto nearest = [&](const filter::RGBBytes& c) {
        std::size_t best = 0;
        // Above the largest possible distance, 3 * 255 * 255 = 195,075, so the first entry is
        // always taken to begin with.
        int bestDistance = 1 << 30;
        for (std::size_t k = 0; k < palette.size(); ++k) {
            const int dr = c.red - palette[k].rgbRed, dg = c.green - palette[k].rgbGreen,
                      db = c.blue - palette[k].rgbBlue;
            if (dr * dr + dg * dg + db * db < bestDistance) {
                bestDistance = dr * dr + dg * dg + db * db;
                best = k;
            }
        }
        return static_cast<std::uint8_t>(best);
    };
    const std::size_t stride = s.bytes / height;
    for (std::size_t i = 0; i < s.bytes; ++i) {
        if (i % stride >= static_cast<std::size_t>(width)) {
            EXPECT_EQ(s.bits[i], before[i]) << "padding byte " << i;
            continue;
        }
        const gdi::RGBQUAD in = palette[before[i]];
        EXPECT_EQ(s.bits[i], nearest(filter::AdjustPixelHSL(in.rgbRed, in.rgbGreen, in.rgbBlue, adjustment)))
            << "pixel " << i;
    }

    // The palette is the one the bitmap came with: read back through a blit.
    const Section view = makeSection(width, height, 32);
    // Blitting into a 32-bit bitmap turns each index into the colour that the bitmap's own table
    // holds for it.
    const gdi::HDC from = gdi::CreateCompatibleDC(gdi::HDC::Null), to = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HBITMAP oldFrom = gdi::SelectObject(from, s.handle), oldTo = gdi::SelectObject(to, view.handle);
    ASSERT_TRUE(gdi::BitBlt(to, 0, 0, width, height, from, 0, 0, gdi::SRCCOPY));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The two bitmaps differ in row length: 8 bytes with padding for the indices, 7 * 4
            // for the view. Both have positive heights, so their rows run in the same order.
            const gdi::RGBQUAD want = palette[s.bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]];
            const std::uint8_t* got = view.bits + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
            EXPECT_EQ(got[0], want.rgbBlue);
            EXPECT_EQ(got[1], want.rgbGreen);
            EXPECT_EQ(got[2], want.rgbRed);
        }
    // The old bitmaps go back first, so that neither section is still held by a context when it is
    // deleted.
    gdi::SelectObject(from, oldFrom);
    gdi::SelectObject(to, oldTo);
    gdi::DeleteDC(from);
    gdi::DeleteDC(to);
    gdi::DeleteObject(view.handle);
    gdi::DeleteObject(s.handle);
}

// ---- Roads out that leave the bitmap unchanged ------------------------------

struct UnchangedCase {
    std::string name;
    int width, height;
    // Makes the case's handle from a fresh 32-bit bitmap, and undoes it after.
    gdi::HBITMAP (*prepare)(gdi::HBITMAP, gdi::HDC holder);
    // Runs after the checks and before the holder and the bitmap are deleted.
    void (*finish)(gdi::HBITMAP, gdi::HDC holder);
    std::uint64_t byteLimit = gdi::kDefaultBitmapByteLimit;
};
class SetFilterUnchanged : public SetFilterTest, public ::testing::WithParamInterface<UnchangedCase> {};

gdi::HBITMAP itself(gdi::HBITMAP b, gdi::HDC) { return b; }
gdi::HBITMAP nothing(gdi::HBITMAP, gdi::HDC) { return gdi::HBITMAP::Null; }
// A live handle of the wrong kind, to show that the filter does not take just any valid object for
// a bitmap.
gdi::HBITMAP theHolder(gdi::HBITMAP, gdi::HDC holder) { return static_cast<gdi::HBITMAP>(gdi::raw(holder)); }
// A bitmap can be held by one context at a time, so the filter cannot select this one into its
// own.
gdi::HBITMAP heldElsewhere(gdi::HBITMAP b, gdi::HDC holder)
{
    EXPECT_NE(gdi::SelectObject(holder, b), gdi::HBITMAP::Null);
    return b;
}
void noFinish(gdi::HBITMAP, gdi::HDC) {}
void release(gdi::HBITMAP, gdi::HDC holder)
{
    // The stock bitmap a fresh context held: any new context gives it.
    const gdi::HDC probe = gdi::CreateCompatibleDC(gdi::HDC::Null);
    // Selecting Null serves here to read what the probe holds. The stock bitmap belongs to no
    // single context, so its handle still serves once the probe is gone.
    const gdi::HBITMAP stock = gdi::SelectObject(probe, gdi::HBITMAP::Null);
    gdi::DeleteDC(probe);
    gdi::SelectObject(holder, stock);
}

TEST_P(SetFilterUnchanged, LeavesThePixelsAndNoObjectBehind)
{
    const UnchangedCase c = GetParam();
    // The listed cases have at most 65,536 pixels and so take 24 bits. NoRoomForTheScratch depends
    // on that: 12 * 100 = 1,200 bytes fit under its limit of 1,500, while 16 * 100 = 1,600 for 32
    // bits do not.
    const Section s = makeSection(c.width, c.height, c.width * c.height > 100000 ? 32 : 24);
    ASSERT_NE(s.handle, gdi::HBITMAP::Null);
    const std::vector<std::uint8_t> before = noise(s.bytes, 7);
    std::memcpy(s.bits, before.data(), s.bytes);
    const gdi::HDC holder = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HBITMAP handle = c.prepare(s.handle, holder);
    // Lowered once the test's own bitmap exists, so the limit bears on what the filter tries to
    // create.
    gdi::setBitmapByteLimit(c.byteLimit);

    filter::SETFILTER(0, gdi::raw(handle), 100, -50, 400);

    gdi::setBitmapByteLimit(gdi::kDefaultBitmapByteLimit);
    EXPECT_EQ(std::memcmp(s.bits, before.data(), s.bytes), 0);
    // The holder must let go of the bitmap before both are deleted, or the count in TearDown could
    // be off.
    c.finish(s.handle, holder);
    gdi::DeleteDC(holder);
    gdi::DeleteObject(s.handle);
}
INSTANTIATE_TEST_SUITE_P(Handles, SetFilterUnchanged, ::testing::Values(
    UnchangedCase{"NullHandle", 3, 3, nothing, noFinish},
    UnchangedCase{"DeviceContextForBitmap", 3, 3, theHolder, noFinish},
    UnchangedCase{"SelectedIntoAnotherContext", 4, 2, heldElsewhere, release},
    UnchangedCase{"TooWide", 65536, 1, itself, noFinish},
    UnchangedCase{"TooHigh", 1, 65536, itself, noFinish},
    // Room for the 24-bit bitmap (12 bytes a row) but not for the 32-bit scratch.
    UnchangedCase{"NoRoomForTheScratch", 4, 100, itself, noFinish, 1500}),
    [](const auto& row) { return row.param.name; });

TEST_F(SetFilterTest, StaleHandleChangesNothing)
{
    const Section s = makeSection(2, 2, 32);
    ASSERT_TRUE(gdi::DeleteObject(s.handle));
    // Counted after the deletion, so the call itself must neither add nor remove an object. The
    // bits pointer is dead by now and is not read.
    const std::size_t live = gdi::liveObjectCount();
    filter::SETFILTER(0, gdi::raw(s.handle), 50, 50, 400);
    EXPECT_EQ(gdi::liveObjectCount(), live);
    // Type 0 means no object, so the old handle has not come back to life.
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(s.handle)), 0u);
}

// ---- The device context handed in ------------------------------------------

TEST_F(SetFilterTest, ContextHandedInServesOnlyAsReference)
{
    // A context that holds a picture of its own, which must stay as it is.
    const Section shown = makeSection(3, 3, 32);
    const std::vector<std::uint8_t> shownBefore = noise(shown.bytes, 3);
    std::memcpy(shown.bits, shownBefore.data(), shown.bytes);
    const gdi::HDC dc = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const gdi::HBITMAP stock = gdi::SelectObject(dc, shown.handle);

    // Twins with the same pixels: one is adjusted with the context, the other with 0 in its place.
    const Section viaContext = makeSection(5, 4, 32), viaScreen = makeSection(5, 4, 32);
    const std::vector<std::uint8_t> pixels = noise(viaContext.bytes, 11);
    std::memcpy(viaContext.bits, pixels.data(), pixels.size());
    std::memcpy(viaScreen.bits, pixels.data(), pixels.size());

    filter::SETFILTER(gdi::raw(dc), gdi::raw(viaContext.handle), -20, 35, 250);
    filter::SETFILTER(0, gdi::raw(viaScreen.handle), -20, 35, 250);

    EXPECT_EQ(std::memcmp(viaContext.bits, viaScreen.bits, pixels.size()), 0);
    // Without this check the comparison above would also pass if both calls had done nothing.
    EXPECT_NE(std::memcmp(viaContext.bits, pixels.data(), pixels.size()), 0);
    EXPECT_EQ(std::memcmp(shown.bits, shownBefore.data(), shown.bytes), 0);
    // Still holding its own picture, and the adjusted bitmap is free to be held.
    EXPECT_EQ(gdi::SelectObject(dc, viaContext.handle), shown.handle);
    // Getting viaContext back proves that the selection before it took effect. With the stock
    // bitmap in place the three sections can be deleted.
    EXPECT_EQ(gdi::SelectObject(dc, stock), viaContext.handle);
    gdi::DeleteDC(dc);
    for (const Section& s : {shown, viaContext, viaScreen})
        gdi::DeleteObject(s.handle);
}

TEST_F(SetFilterTest, TwoArgumentsMeanAllAmountsZero)
{
    const Section s = makeSection(8, 8, 32);
    const std::vector<std::uint8_t> before = noise(s.bytes, 5);
    std::memcpy(s.bits, before.data(), s.bytes);
    filter::SETFILTER(0, gdi::raw(s.handle));
    // The hue shift left out counts as 0, not as the full turn of 360 used for no change
    // elsewhere.
    const auto none = filter::MakeHSLAdjustment(0, 0, 0);
    // Rows of 32-bit pixels need no padding, so steps of 4 land on a pixel each time.
    for (std::size_t p = 0; p < s.bytes; p += 4) {
        const filter::RGBBytes want = filter::AdjustPixelHSL(before[p + 2], before[p + 1], before[p], none);
        EXPECT_EQ(s.bits[p], want.blue);
        EXPECT_EQ(s.bits[p + 1], want.green);
        EXPECT_EQ(s.bits[p + 2], want.red);
    }
    gdi::DeleteObject(s.handle);
}

}   // namespace

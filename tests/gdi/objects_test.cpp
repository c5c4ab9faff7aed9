// SPDX-License-Identifier: MIT
// Handles, device contexts, selection and deletion.
#include "gdi_test_support.h"

namespace gdi::test {
namespace {

using test::PrintTo;   // rows print by name

// This fixture hides `gdi::Selection` within the namespace, which is why the holder class is
// written with its qualifier further down.
class Selection : public GdiTest {};

TEST_F(Selection, FirstSelectionGivesBackTheStockBitmap)
{
    const HDC a = CreateCompatibleDC(HDC::Null);
    const HDC b = CreateCompatibleDC(a);
    Section s = makeSection(dibInfo(2, 2, 32));
    // The first selection returns what the context held from the start. It must be kept, because
    // selecting it again is how the section is freed for deletion.
    const HBITMAP stock = SelectObject(a, s.handle());
    ASSERT_NE(stock, HBITMAP::Null);
    BITMAP bm;
    ASSERT_EQ(GetObjectA(stock, kBitmapObjectSize, &bm), kBitmapObjectSize);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // The stock bitmap may sit in any number of contexts and is never deleted.
    EXPECT_EQ(SelectObject(b, stock), stock);
    EXPECT_FALSE(DeleteObject(stock));
    // Swapping the stock bitmap back in returns the section, which is then no longer held and can
    // be deleted below.
    EXPECT_EQ(SelectObject(a, stock), s.handle());
    EXPECT_EQ(GetObjectType(raw(stock)), OBJ_BITMAP);
    // `release` hands the handle over, so the wrapper does not delete it a second time.
    EXPECT_TRUE(DeleteObject(s.bitmap.release()));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
}

// Follows one bitmap through two contexts. Selection is exclusive, and a refused call must leave
// the current holder as it was, which the later swap out of `a` confirms.
TEST_F(Selection, ABitmapSitsInOneContextAtATime)
{
    const HDC a = CreateCompatibleDC(HDC::Null);
    const HDC b = CreateCompatibleDC(HDC::Null);
    const HBITMAP bitmap = CreateCompatibleBitmap(HDC::Null, 4, 4);
    const HBITMAP stockA = SelectObject(a, bitmap);
    EXPECT_EQ(SelectObject(a, bitmap), bitmap);          // already held: itself back
    EXPECT_EQ(SelectObject(b, bitmap), HBITMAP::Null);   // held elsewhere
    EXPECT_FALSE(DeleteObject(bitmap));                  // still selected
    EXPECT_EQ(SelectObject(a, stockA), bitmap);
    const HBITMAP stockB = SelectObject(b, bitmap);
    // Both contexts started with the same stock bitmap, not with one each.
    EXPECT_EQ(stockB, stockA);
    // Deleting the context gives the bitmap up; the bitmap survives.
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_EQ(GetObjectType(raw(bitmap)), OBJ_BITMAP);
    // Selecting into `a` succeeds only if deleting `b` really ended its hold.
    EXPECT_NE(SelectObject(a, bitmap), HBITMAP::Null);
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteObject(bitmap));
}

// A window context can serve as the model for a new bitmap but cannot have one selected into it.
// It goes back through ReleaseDC, not DeleteDC.
TEST_F(Selection, WindowContextsHoldNoBitmap)
{
    const HWND window = static_cast<HWND>(7);
    const HDC dc = GetDC(window);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_EQ(GetObjectType(raw(dc)), OBJ_DC);
    EXPECT_EQ(liveObjectCount(OBJ_DC), 1u);
    EXPECT_EQ(SelectObject(dc, bitmap), HBITMAP::Null);
    EXPECT_FALSE(DeleteDC(dc));
    // The window must be the one the context came from. The failed call leaves the context alive,
    // so the next one succeeds, and a repeat finds it gone.
    EXPECT_EQ(ReleaseDC(static_cast<HWND>(8), dc), 0);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    EXPECT_TRUE(DeleteObject(bitmap));
}

class Deletion : public GdiTest {};

// Sets up one handle for each reason to refuse: null, stale, stock, still selected, and the wrong
// kind. The last deletions show that the refusals harmed nothing.
TEST_F(Deletion, RefusesWhatCannotGo)
{
    const HDC dc = CreateCompatibleDC(HDC::Null);
    const HBITMAP held = CreateCompatibleBitmap(HDC::Null, 1, 1);
    const HBITMAP stockBitmap = SelectObject(dc, held);
    const LOGPALETTE logical{0x300, {PALETTEENTRY{1, 2, 3, 0}}};
    const HPALETTE palette = CreatePalette(&logical);
    const HPALETTE stockPalette = SelectPalette(dc, palette, false);
    // Deleted at once, so that the handle is well formed but names no object.
    const HBITMAP stale = CreateCompatibleBitmap(HDC::Null, 1, 1);
    ASSERT_TRUE(DeleteObject(stale));

    EXPECT_FALSE(DeleteObject(HBITMAP::Null));
    EXPECT_FALSE(DeleteObject(HPALETTE::Null));
    EXPECT_FALSE(DeleteObject(stale));
    EXPECT_FALSE(DeleteObject(stockBitmap));
    EXPECT_FALSE(DeleteObject(stockPalette));
    EXPECT_FALSE(DeleteObject(held));
    EXPECT_FALSE(DeleteObject(palette));
    // The number belongs to a live palette, so the lookup has to check the kind of object as well
    // as the number.
    EXPECT_FALSE(DeleteObject(static_cast<HBITMAP>(raw(palette))));   // another kind
    EXPECT_FALSE(DeleteDC(static_cast<HDC>(raw(held))));

    // This must come before the next two deletions, which would be refused while the context still
    // held the objects.
    EXPECT_TRUE(DeleteDC(dc));   // lets go of both
    EXPECT_TRUE(DeleteObject(held));
    EXPECT_TRUE(DeleteObject(palette));
}

// Passes dead handles to calls of several kinds. Each must answer with its own failure value,
// which is GDI_ERROR for RealizePalette, since 0 is a valid result there.
TEST_F(Deletion, StaleHandlesNameNothingEver)
{
    const HDC dc = CreateCompatibleDC(HDC::Null);
    const HBITMAP bitmap = CreateCompatibleBitmap(HDC::Null, 2, 2);
    ASSERT_TRUE(DeleteObject(bitmap));
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetObjectType(raw(bitmap)), 0u);
    EXPECT_EQ(GetObjectType(raw(dc)), 0u);
    BITMAP bm;
    EXPECT_EQ(GetObjectA(bitmap, kBitmapObjectSize, &bm), 0);
    EXPECT_EQ(SelectObject(dc, HBITMAP::Null), HBITMAP::Null);
    EXPECT_EQ(CreateCompatibleDC(dc), HDC::Null);
    EXPECT_EQ(CreateCompatibleBitmap(dc, 1, 1), HBITMAP::Null);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
    // New objects get new numbers.
    for (int i = 0; i < 50; ++i) {
        // Each bitmap dies at the end of its pass, so freed places are on offer 50 times over, and
        // still neither old number may come back. Raw numbers are compared because the handles
        // differ in type.
        const OwnedBitmap fresh(CreateCompatibleBitmap(HDC::Null, 1, 1));
        EXPECT_NE(raw(fresh.get()), raw(bitmap));
        EXPECT_NE(raw(fresh.get()), raw(dc));
    }
}

// `widthBytes` is the expected length of a row with its padding. A negative height asks for a
// top-down section.
struct ObjectCase {
    const char* name;
    int width, height;
    std::uint16_t depth;
    std::int32_t widthBytes;
};
class GetObjectFields : public LeakChecked<::testing::TestWithParam<ObjectCase>> {};

TEST_P(GetObjectFields, DescribeADibSection)
{
    const auto& c = GetParam();
    const Section s = makeSection(dibInfo(c.width, c.height, c.depth));
    BITMAP bm;
    ASSERT_EQ(GetObjectA(s.handle(), kBitmapObjectSize, &bm), kBitmapObjectSize);
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, c.width);
    // The sign of the height only tells the row order, so GetObjectA reports 7 for -7.
    EXPECT_EQ(bm.bmHeight, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, c.depth);
    EXPECT_EQ(bm.bmBits, s.bits);
    // The comparison above would also hold if both pointers were null.
    EXPECT_NE(bm.bmBits, nullptr);
    // A buffer size one byte too small is refused outright, not filled in part.
    EXPECT_EQ(GetObjectA(s.handle(), kBitmapObjectSize - 1, &bm), 0);
}
// Rows round up to four bytes: 33 pixels of one bit need 5 bytes and take 8, and 5 pixels of 24
// bits need 15 and take 16.
INSTANTIATE_TEST_SUITE_P(Depths, GetObjectFields, ::testing::Values(
    ObjectCase{"mono", 33, 2, 1, 8}, ObjectCase{"nibbles", 9, 3, 4, 8}, ObjectCase{"bytes", 5, 1, 8, 8},
    ObjectCase{"words", 3, 4, 16, 8}, ObjectCase{"triples", 5, 2, 24, 16}, ObjectCase{"quads", 3, 2, 32, 12},
    ObjectCase{"topDown", 3, -7, 24, 12}),
    ByName{});

// `source` says which context is passed and what it holds. `section` says whether the new bitmap
// must have bits that can be reached directly.
struct CompatibleCase {
    const char* name;
    enum Source { Screen, Window, FreshMemory, HoldingDdb, HoldingSection } source;
    std::uint16_t depth;
    std::int32_t widthBytes;
    bool section;
};
class CompatibleBitmap : public LeakChecked<::testing::TestWithParam<CompatibleCase>> {};

TEST_P(CompatibleBitmap, TakesTheFormatOfTheContext)
{
    const auto& c = GetParam();
    // The three entries are red, green and blue, in that order.
    BITMAPINFO info = dibInfo(4, 4, 8);
    info.bmiColors = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0}, RGBQUAD{255, 0, 0, 0}};
    const Section source = makeSection(info);
    const OwnedBitmap ddb(CreateCompatibleBitmap(HDC::Null, 4, 4));
    const bool memory = c.source != CompatibleCase::Window && c.source != CompatibleCase::Screen;
    const OwnedDC memoryDc = memory ? memoryDC() : OwnedDC();
    // Declared after the context and both bitmaps, so it is destroyed before them and the
    // selection ends while they still exist.
    gdi::Selection held;
    if (c.source == CompatibleCase::HoldingDdb)
        held = gdi::Selection(memoryDc.get(), ddb.get());
    if (c.source == CompatibleCase::HoldingSection)
        held = gdi::Selection(memoryDc.get(), source.handle());

    const HWND window = static_cast<HWND>(3);
    const HDC windowDc = c.source == CompatibleCase::Window ? GetDC(window) : HDC::Null;
    const OwnedBitmap owned(CreateCompatibleBitmap(memory ? memoryDc.get() : windowDc, 10, 2));
    // Released before the checks, as the new bitmap does not depend on the context it was modelled
    // on.
    if (windowDc != HDC::Null)
        ReleaseDC(window, windowDc);
    const HBITMAP made = owned.get();
    BITMAP bm;
    ASSERT_EQ(GetObjectA(made, kBitmapObjectSize, &bm), kBitmapObjectSize);
    EXPECT_EQ(bm.bmBitsPixel, c.depth);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(bm.bmBits != nullptr, c.section);
    if (c.source == CompatibleCase::HoldingSection) {
        // The colour table comes along: its colours survive, others snap to it.
        writeIn(made, 3, 1, {0xFF0000, 0x00FF00, 0x0000F0});
        const auto back = readBack(made);
        EXPECT_EQ(back[0], 0xFF0000u);
        EXPECT_EQ(back[1], 0x00FF00u);
        // 0xF0 is 15 away from the blue entry and much further from red and green.
        EXPECT_EQ(back[2], 0x0000FFu);
    }
}
// A context that holds only the stock bitmap yields one bit a pixel. Ten such pixels take 2 bytes,
// since device bitmap rows pad to two bytes, while a section pads to four: 10 bytes become 12.
INSTANTIATE_TEST_SUITE_P(Contexts, CompatibleBitmap, ::testing::Values(
    CompatibleCase{"screen", CompatibleCase::Screen, 32, 40, false},
    CompatibleCase{"window", CompatibleCase::Window, 32, 40, false},
    CompatibleCase{"stockOnly", CompatibleCase::FreshMemory, 1, 2, false},
    CompatibleCase{"holdingDdb", CompatibleCase::HoldingDdb, 32, 40, false},
    CompatibleCase{"holdingSection", CompatibleCase::HoldingSection, 8, 12, true}),
    ByName{});

class CompatibleFields : public GdiTest {};

TEST_F(CompatibleFields, KeepTheirMasks)
{
    BITMAPINFO info = dibInfo(2, 2, 16, BI_BITFIELDS);
    std::tie(info.redMask, info.greenMask, info.blueMask) = std::tuple(0xF800u, 0x07E0u, 0x001Fu);
    const Section source = makeSection(info);
    const OwnedDC dc = memoryDC();
    // Outlives the selection below, so the masks must belong to the new bitmap and not be borrowed
    // from the context.
    OwnedBitmap made;
    {
        const gdi::Selection held(dc.get(), source.handle());
        made.reset(CreateCompatibleBitmap(dc.get(), 1, 1));
    }
    // Green 4 survives six bits of green; five would drop it to 0.
    writeIn(made.get(), 1, 1, {0x000400});
    EXPECT_EQ(readBack(made.get()), std::vector<std::uint32_t>{0x000400});
}

class Palettes : public GdiTest {};

// Unlike a bitmap, a palette may be held by several contexts at once, and it cannot be deleted
// until the last of them lets go.
TEST_F(Palettes, SelectionIsKeptAndGivenBack)
{
    const LOGPALETTE logical{0x300, {PALETTEENTRY{1, 2, 3, 0}, PALETTEENTRY{4, 5, 6, 0}}};
    const HPALETTE palette = CreatePalette(&logical);
    ASSERT_NE(palette, HPALETTE::Null);
    EXPECT_EQ(GetObjectType(raw(palette)), OBJ_PAL);
    const HWND window = static_cast<HWND>(1);
    const HDC a = GetDC(window);
    const HDC b = CreateCompatibleDC(a);
    // The previous palette is the shared stock one. It is kept so that `a` can be given it back
    // later.
    const HPALETTE stock = SelectPalette(a, palette, false);
    EXPECT_NE(stock, HPALETTE::Null);
    EXPECT_EQ(SelectPalette(b, palette, false), stock);   // several contexts may hold one
    EXPECT_EQ(RealizePalette(a), 0u);
    EXPECT_EQ(SelectPalette(a, stock, false), palette);
    EXPECT_FALSE(DeleteObject(palette));   // b still holds it
    EXPECT_TRUE(DeleteDC(b));
    // The stock palette exists too, so the count takes in only palettes that a caller made.
    EXPECT_EQ(liveObjectCount(OBJ_PAL), 1u);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(ReleaseDC(window, a), 1);

    EXPECT_EQ(CreatePalette(nullptr), HPALETTE::Null);
    const LOGPALETTE empty{0x300, {}};
    EXPECT_EQ(CreatePalette(&empty), HPALETTE::Null);
    // 65536 entries are one more than a 16-bit entry count can hold.
    const LOGPALETTE tooLong{0x300, std::vector<PALETTEENTRY>(65536)};
    EXPECT_EQ(CreatePalette(&tooLong), HPALETTE::Null);
}

struct SysColorCase {
    int index;
    COLORREF color;
};
// A plain fixture is enough, since these lookups make no objects.
class SysColors : public ::testing::TestWithParam<SysColorCase> {};

TEST_P(SysColors, AreTheClassicScheme)
{
    EXPECT_EQ(GetSysColor(GetParam().index), GetParam().color);
}
// The rows have no `name`, so ByName does not fit and the tests are numbered instead.
INSTANTIATE_TEST_SUITE_P(Indices, SysColors, ::testing::Values(
    SysColorCase{COLOR_WINDOW, RGB(255, 255, 255)}, SysColorCase{COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    SysColorCase{COLOR_BTNFACE, RGB(192, 192, 192)}));

}   // namespace
}   // namespace gdi::test

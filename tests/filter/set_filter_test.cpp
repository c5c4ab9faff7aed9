// SPDX-License-Identifier: MIT
// The bitmap pass through the GDI layer: every pixel of every format, the
// calls it makes and their order, and every road out that must leave the
// bitmap as it was and nothing behind.
#include "set_filter.h"

#include "gdi.h"
#include "gdi_support.h"
#include "hsl.h"
#include "owned.h"
#include "seam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Table rows print as their name rather than as raw bytes.
template <class Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class SetFilterTest : public testsupport::GdiLeakCheck {
protected:
    void TearDown() override
    {
        gdi::setBitmapByteLimit(gdi::kDefaultBitmapByteLimit);
        gdi::testing::clearFailure();
        (void)gdi::testing::stopRecording();
        testsupport::GdiLeakCheck::TearDown();
    }
};

struct Section {
    gdi::OwnedBitmap handle;
    std::uint8_t* bits = nullptr;
    std::size_t bytes = 0;
};

Section makeSection(int width, int height, std::uint16_t depth, std::vector<gdi::RGBQUAD> colours = {})
{
    gdi::BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = depth;
    info.bmiColors = std::move(colours);
    void* bits = nullptr;
    gdi::OwnedBitmap h(gdi::CreateDIBSection(gdi::HDC::Null, &info, gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
    const auto rows = static_cast<std::size_t>(height < 0 ? -height : height);
    return {std::move(h), static_cast<std::uint8_t*>(bits),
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

// A section filled with noise, and its bytes as they were.
struct Noisy {
    Section s;
    std::vector<std::uint8_t> before;
};
Noisy noisySection(int width, int height, std::uint16_t depth, unsigned seed)
{
    Noisy n{makeSection(width, height, depth), {}};
    n.before = noise(n.s.bytes, seed);
    if (n.s.bits != nullptr)
        std::memcpy(n.s.bits, n.before.data(), n.s.bytes);
    return n;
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
    const Noisy n = noisySection(c.width, c.height, c.depth, 1104);
    ASSERT_TRUE(n.s.handle);

    filter::SETFILTER(0, gdi::raw(n.s.handle.get()), c.amounts.saturation, c.amounts.lightness, c.amounts.hue);

    const auto adjustment = filter::MakeHSLAdjustment(c.amounts.saturation, c.amounts.lightness, c.amounts.hue);
    const std::vector<std::uint8_t>& before = n.before;
    const std::size_t pixelBytes = c.depth / 8u;
    const std::size_t stride = n.s.bytes / static_cast<std::size_t>(c.height < 0 ? -c.height : c.height);
    for (std::size_t i = 0; i < n.s.bytes; ++i) {
        const std::size_t x = (i % stride) / pixelBytes, channel = (i % stride) % pixelBytes;
        if (x >= static_cast<std::size_t>(c.width) || channel == 3) {
            // Row padding, and byte 3 of a 32-bit pixel, which carries no colour.
            EXPECT_EQ(n.s.bits[i], before[i]) << "byte " << i;
            continue;
        }
        const std::size_t p = i - channel;
        const filter::RGBBytes want = filter::AdjustPixelHSL(before[p + 2], before[p + 1], before[p], adjustment);
        const std::uint8_t expected[3] = {want.blue, want.green, want.red};
        EXPECT_EQ(n.s.bits[i], expected[channel]) << "byte " << i << " of pixel " << x;
    }
}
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
    const std::vector<gdi::RGBQUAD> palette = {
        {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0},
        {0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {128, 128, 128, 0}, {50, 100, 200, 0},
        {200, 100, 50, 0}, {64, 64, 191, 0}, {191, 64, 64, 0}, {127, 127, 127, 0}};
    const int width = 7, height = 2;
    const Section s = makeSection(width, height, 8, palette);
    ASSERT_TRUE(s.handle);
    for (std::size_t i = 0; i < s.bytes; ++i)
        s.bits[i] = static_cast<std::uint8_t>(i % palette.size());
    const std::vector<std::uint8_t> before(s.bits, s.bits + s.bytes);

    filter::SETFILTER(0, gdi::raw(s.handle.get()), 100, 0, 480);

    // Nearest by squared distance in red, green and blue, the lowest index on a tie.
    const auto adjustment = filter::MakeHSLAdjustment(100, 0, 480);
    const auto nearest = [&](const filter::RGBBytes& c) {
        std::size_t best = 0;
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

    // The palette is the one the bitmap came with: its colours read back.
    const gdi::Pixels shown = gdi::readPixels(s.handle.get());
    ASSERT_EQ(shown.rgb.size(), std::size_t{width * height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bottom-up: the section's last row is the picture's top row.
            const gdi::RGBQUAD want = palette[s.bits[static_cast<std::size_t>(height - 1 - y) * stride +
                                                     static_cast<std::size_t>(x)]];
            EXPECT_EQ(shown.rgb[static_cast<std::size_t>(y * width + x)],
                      std::uint32_t{want.rgbRed} << 16 | std::uint32_t{want.rgbGreen} << 8 | want.rgbBlue);
        }
}

// ---- The calls, their arguments and their order ------------------------------

// A recorded call as one line, handles by the names the test gives them:
// the ones it hands in, then those the calls make, in order of appearance.
class CallNames {
public:
    void name(std::uint32_t handle, std::string what) { m_names[handle] = std::move(what); }
    void nameMadeInOrder(std::vector<std::string> names) { m_made = std::move(names); }

    std::vector<std::string> lines(const std::vector<gdi::testing::Call>& calls)
    {
        std::vector<std::string> out;
        for (const auto& call : calls) {
            std::ostringstream line;
            line << call.name << '(';
            for (std::size_t i = 0; i < call.args.size(); ++i)
                line << (i ? ", " : "") << value(call.args[i]);
            if (call.result >= kFirstHandle && !m_names.contains(static_cast<std::uint32_t>(call.result)) &&
                m_next < m_made.size())
                m_names[static_cast<std::uint32_t>(call.result)] = m_made[m_next++];
            line << ") = " << value(call.result);
            out.push_back(line.str());
        }
        return out;
    }

private:
    // The layer numbers its handles from here up; no argument of ours is that large.
    static constexpr std::int64_t kFirstHandle = 0x10000;

    std::string value(std::int64_t v) const
    {
        if (const auto it = m_names.find(static_cast<std::uint32_t>(v)); v >= kFirstHandle && it != m_names.end())
            return it->second;
        std::ostringstream text;
        if (v >= kFirstHandle)
            text << "0x" << std::hex << std::uppercase << v;
        else
            text << v;
        return text.str();
    }

    std::map<std::uint32_t, std::string> m_names;
    std::vector<std::string> m_made;
    std::size_t m_next = 0;
};

// The handle of the stock bitmap every fresh memory context holds.
std::uint32_t stockBitmap()
{
    const gdi::OwnedDC probe = gdi::memoryDC();
    const gdi::OwnedBitmap one(gdi::CreateCompatibleBitmap(probe.get(), 1, 1));
    const gdi::HBITMAP stock = gdi::SelectObject(probe.get(), one.get());
    gdi::SelectObject(probe.get(), stock);
    return gdi::raw(stock);
}

// What the pass makes, named as the calls make them.
const std::vector<std::string> kMade = {"scratchDc", "bitmapDc", "scratch"};

// The whole call, in order. The scratch header's fields follow the context
// in CreateDIBSection's line: size 40, width, height (never negative, so
// bottom-up), planes 1, 32 bits, BI_RGB, and zero for the rest; then no
// colour table, DIB_RGB_COLORS, an address asked for, no section, offset 0.
const std::vector<std::string> kWholePass = {
    "CreateCompatibleDC(dc) = scratchDc",
    "CreateCompatibleDC(dc) = bitmapDc",
    "GetObjectA(bitmap, 24, 1) = 24",
    "CreateDIBSection(scratchDc, 40, 5, 3, 1, 32, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0) = scratch",
    "SelectObject(scratchDc, scratch) = stock",
    "SelectObject(bitmapDc, bitmap) = stock",
    "BitBlt(scratchDc, 0, 0, 5, 3, bitmapDc, 0, 0, 0xCC0020) = 1",
    "BitBlt(bitmapDc, 0, 0, 5, 3, scratchDc, 0, 0, 0xCC0020) = 1",
    "SelectObject(scratchDc, stock) = scratch",
    "DeleteObject(scratch) = 1",
    "SelectObject(bitmapDc, stock) = bitmap",
    "DeleteDC(scratchDc) = 1",
    "DeleteDC(bitmapDc) = 1",
};

// One call made to fail, and the calls the pass then makes: up to the
// failure, then only the tear-down of what it made, in the same order.
struct GuardCase {
    std::string name;
    const char* failing;   // null: nothing fails
    int skip;
    std::vector<std::string> calls;
    bool changesPixels = false;
    std::vector<std::string> made = kMade;   // names of what the calls make, in order
};
class SetFilterCalls : public SetFilterTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(SetFilterCalls, ComeInOrderAndGiveBackWhatTheyMade)
{
    const GuardCase& c = GetParam();
    // Top-down, 24 bits: the scratch is bottom-up and 32 bits whatever the bitmap is.
    const Noisy n = noisySection(5, -3, 24, 9);
    ASSERT_TRUE(n.s.handle);
    const gdi::OwnedDC dc = gdi::memoryDC();
    CallNames names;
    names.name(gdi::raw(dc.get()), "dc");
    names.name(gdi::raw(n.s.handle.get()), "bitmap");
    names.name(stockBitmap(), "stock");
    names.nameMadeInOrder(c.made);
    const std::size_t liveBefore = gdi::liveObjectCount();

    if (c.failing != nullptr)
        gdi::testing::failCall(c.failing, c.skip);
    gdi::testing::startRecording();
    filter::SETFILTER(gdi::raw(dc.get()), gdi::raw(n.s.handle.get()), 30, -20, 405);
    const auto calls = gdi::testing::stopRecording();

    EXPECT_EQ(names.lines(calls), c.calls);
    EXPECT_EQ(gdi::liveObjectCount(), liveBefore);
    EXPECT_EQ(std::memcmp(n.s.bits, n.before.data(), n.s.bytes) != 0, c.changesPixels);
    // Free to be held again: nothing of the pass keeps it.
    const gdi::OwnedDC other = gdi::memoryDC();
    EXPECT_TRUE(gdi::Selection(other.get(), n.s.handle.get()));
}
INSTANTIATE_TEST_SUITE_P(Roads, SetFilterCalls, ::testing::Values(
    GuardCase{"WholePass", nullptr, 0, kWholePass, true},
    GuardCase{"NoScratchContext", "CreateCompatibleDC", 0, {
        "CreateCompatibleDC(dc) = 0",
        "CreateCompatibleDC(dc) = bitmapDc",
        "DeleteDC(bitmapDc) = 1"}, false, {"bitmapDc"}},
    GuardCase{"NoBitmapContext", "CreateCompatibleDC", 1, {
        "CreateCompatibleDC(dc) = scratchDc",
        "CreateCompatibleDC(dc) = 0",
        "DeleteDC(scratchDc) = 1"}},
    GuardCase{"NoDescription", "GetObjectA", 0, {
        kWholePass[0], kWholePass[1],
        "GetObjectA(bitmap, 24, 1) = 0",
        "DeleteDC(scratchDc) = 1",
        "DeleteDC(bitmapDc) = 1"}},
    GuardCase{"NoScratchBitmap", "CreateDIBSection", 0, {
        kWholePass[0], kWholePass[1], kWholePass[2],
        "CreateDIBSection(scratchDc, 40, 5, 3, 1, 32, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0) = 0",
        "DeleteDC(scratchDc) = 1",
        "DeleteDC(bitmapDc) = 1"}},
    GuardCase{"ScratchNotSelected", "SelectObject", 0, {
        kWholePass[0], kWholePass[1], kWholePass[2], kWholePass[3],
        "SelectObject(scratchDc, scratch) = 0",
        "DeleteObject(scratch) = 1",
        "DeleteDC(scratchDc) = 1",
        "DeleteDC(bitmapDc) = 1"}},
    GuardCase{"BitmapNotSelected", "SelectObject", 1, {
        kWholePass[0], kWholePass[1], kWholePass[2], kWholePass[3], kWholePass[4],
        "SelectObject(bitmapDc, bitmap) = 0",
        "SelectObject(scratchDc, stock) = scratch",
        "DeleteObject(scratch) = 1",
        "DeleteDC(scratchDc) = 1",
        "DeleteDC(bitmapDc) = 1"}},
    GuardCase{"CopyInFails", "BitBlt", 0, {
        kWholePass[0], kWholePass[1], kWholePass[2], kWholePass[3], kWholePass[4], kWholePass[5],
        "BitBlt(scratchDc, 0, 0, 5, 3, bitmapDc, 0, 0, 0xCC0020) = 0",
        kWholePass[8], kWholePass[9], kWholePass[10], kWholePass[11], kWholePass[12]}},
    GuardCase{"CopyOutFails", "BitBlt", 1, {
        kWholePass[0], kWholePass[1], kWholePass[2], kWholePass[3], kWholePass[4], kWholePass[5],
        kWholePass[6],
        "BitBlt(bitmapDc, 0, 0, 5, 3, scratchDc, 0, 0, 0xCC0020) = 0",
        kWholePass[8], kWholePass[9], kWholePass[10], kWholePass[11], kWholePass[12]}}),
    [](const auto& row) { return row.param.name; });

// ---- Roads out that leave the bitmap unchanged ------------------------------

struct UnchangedCase {
    std::string name;
    int width, height;
    enum class Handle : std::uint8_t { Itself, Null, AContext, HeldElsewhere } handle;
    std::uint64_t byteLimit = gdi::kDefaultBitmapByteLimit;
};
class SetFilterUnchanged : public SetFilterTest, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(SetFilterUnchanged, LeavesThePixelsAndNoObjectBehind)
{
    using Handle = UnchangedCase::Handle;
    const UnchangedCase c = GetParam();
    const Noisy n = noisySection(c.width, c.height, c.width * c.height > 100000 ? 32 : 24, 7);
    ASSERT_TRUE(n.s.handle);
    const gdi::OwnedDC holder = gdi::memoryDC();
    gdi::Selection held;
    gdi::HBITMAP handle = n.s.handle.get();
    if (c.handle == Handle::Null)
        handle = gdi::HBITMAP::Null;
    if (c.handle == Handle::AContext)
        handle = static_cast<gdi::HBITMAP>(gdi::raw(holder.get()));
    if (c.handle == Handle::HeldElsewhere) {
        held = gdi::Selection(holder.get(), handle);
        ASSERT_TRUE(held);
    }
    const std::size_t liveBefore = gdi::liveObjectCount();
    gdi::setBitmapByteLimit(c.byteLimit);

    filter::SETFILTER(0, gdi::raw(handle), 100, -50, 400);

    gdi::setBitmapByteLimit(gdi::kDefaultBitmapByteLimit);
    EXPECT_EQ(std::memcmp(n.s.bits, n.before.data(), n.s.bytes), 0);
    EXPECT_EQ(gdi::liveObjectCount(), liveBefore);
}
INSTANTIATE_TEST_SUITE_P(Handles, SetFilterUnchanged, ::testing::Values(
    UnchangedCase{"NullHandle", 3, 3, UnchangedCase::Handle::Null},
    UnchangedCase{"DeviceContextForBitmap", 3, 3, UnchangedCase::Handle::AContext},
    UnchangedCase{"SelectedIntoAnotherContext", 4, 2, UnchangedCase::Handle::HeldElsewhere},
    UnchangedCase{"TooWide", 65536, 1, UnchangedCase::Handle::Itself},
    UnchangedCase{"TooHigh", 1, 65536, UnchangedCase::Handle::Itself},
    // Room for the 24-bit bitmap (12 bytes a row) but not for the 32-bit scratch.
    UnchangedCase{"NoRoomForTheScratch", 4, 100, UnchangedCase::Handle::Itself, 1500}),
    [](const auto& row) { return row.param.name; });

TEST_F(SetFilterTest, StaleHandleChangesNothing)
{
    Section s = makeSection(2, 2, 32);
    const gdi::HBITMAP stale = s.handle.release();
    ASSERT_TRUE(gdi::DeleteObject(stale));
    const std::size_t live = gdi::liveObjectCount();
    filter::SETFILTER(0, gdi::raw(stale), 50, 50, 400);
    EXPECT_EQ(gdi::liveObjectCount(), live);
    EXPECT_EQ(gdi::GetObjectType(gdi::raw(stale)), 0u);
}

// ---- The device context handed in ------------------------------------------

TEST_F(SetFilterTest, ContextHandedInServesOnlyAsReference)
{
    // A context that holds a picture of its own, which must stay as it is.
    const Noisy shown = noisySection(3, 3, 32, 3);
    const Noisy viaContext = noisySection(5, 4, 32, 11), viaScreen = noisySection(5, 4, 32, 11);
    const gdi::OwnedDC dc = gdi::memoryDC();
    const gdi::HBITMAP stock = gdi::SelectObject(dc.get(), shown.s.handle.get());

    filter::SETFILTER(gdi::raw(dc.get()), gdi::raw(viaContext.s.handle.get()), -20, 35, 250);
    filter::SETFILTER(0, gdi::raw(viaScreen.s.handle.get()), -20, 35, 250);

    EXPECT_EQ(std::memcmp(viaContext.s.bits, viaScreen.s.bits, viaContext.s.bytes), 0);
    EXPECT_NE(std::memcmp(viaContext.s.bits, viaContext.before.data(), viaContext.s.bytes), 0);
    EXPECT_EQ(std::memcmp(shown.s.bits, shown.before.data(), shown.s.bytes), 0);
    // Still holding its own picture, and the adjusted bitmap is free to be held.
    EXPECT_EQ(gdi::SelectObject(dc.get(), viaContext.s.handle.get()), shown.s.handle.get());
    EXPECT_EQ(gdi::SelectObject(dc.get(), stock), viaContext.s.handle.get());
}

TEST_F(SetFilterTest, TwoArgumentsMeanAllAmountsZero)
{
    const Noisy n = noisySection(8, 8, 32, 5);
    filter::SETFILTER(0, gdi::raw(n.s.handle.get()));
    const auto none = filter::MakeHSLAdjustment(0, 0, 0);
    const std::vector<std::uint8_t>& before = n.before;
    for (std::size_t p = 0; p < n.s.bytes; p += 4) {
        const filter::RGBBytes want = filter::AdjustPixelHSL(before[p + 2], before[p + 1], before[p], none);
        EXPECT_EQ(n.s.bits[p], want.blue);
        EXPECT_EQ(n.s.bits[p + 1], want.green);
        EXPECT_EQ(n.s.bits[p + 2], want.red);
    }
}

}   // namespace

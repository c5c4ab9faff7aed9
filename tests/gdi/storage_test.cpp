// SPDX-License-Identifier: MIT
// Pixel memory kept for reuse and shared between whole copies: no bitmap ever
// shows another's pixels, and what is kept stays bounded.
#include "gdi_test_support.h"
#include "storage.h"

#include <algorithm>
#include <functional>

namespace gdi::test {
namespace {

using test::PrintTo;   // rows print by name
using detail::keptBlocks;

// Starts with nothing kept, so that every count below is this test's own.
template <class Base = ::testing::Test>
class StorageChecked : public LeakChecked<Base> {
protected:
    void SetUp() override { detail::releaseKeptBlocks(); }
};

std::size_t byteSize(HBITMAP bitmap)
{
    BITMAP bm;
    return GetObjectA(bitmap, kBitmapObjectSize, &bm) == 0
        ? 0
        : static_cast<std::size_t>(bm.bmWidthBytes) * static_cast<std::size_t>(bm.bmHeight);
}

// Sets every pixel to a colour no new bitmap starts with; a row at a time,
// so that no bitmap of the painted one's size comes and goes meanwhile.
void paint(HBITMAP bitmap)
{
    BITMAP bm;
    ASSERT_NE(GetObjectA(bitmap, kBitmapObjectSize, &bm), 0);
    if (bm.bmBits != nullptr) {
        std::memset(bm.bmBits, 0xA5, byteSize(bitmap));
        return;
    }
    const Section row = makeTopDown32(bm.bmWidth, 1, std::vector<std::uint32_t>(static_cast<std::size_t>(bm.bmWidth), 0xFFFFFF));
    for (int y = 0; y < bm.bmHeight; ++y)
        ASSERT_TRUE(blit(bitmap, 0, y, bm.bmWidth, 1, row.handle(), 0, 0));
}

// Every byte of a section, padding included; every pixel of any other bitmap.
std::vector<std::uint32_t> contents(HBITMAP bitmap)
{
    BITMAP bm;
    if (GetObjectA(bitmap, kBitmapObjectSize, &bm) == 0)
        return {};
    if (bm.bmBits == nullptr)
        return readBack(bitmap);
    const auto* bytes = static_cast<const std::uint8_t*>(bm.bmBits);
    return {bytes, bytes + byteSize(bitmap)};
}

void expectBlank(HBITMAP bitmap)
{
    const std::vector<std::uint32_t> all = contents(bitmap);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), static_cast<std::ptrdiff_t>(all.size()));
}

// Each kind of bitmap at a size whose memory is kept: about a mebibyte.
struct KindCase {
    const char* name;
    std::function<OwnedBitmap()> make;
};

OwnedBitmap section(int width, int height, std::uint16_t depth)
{
    BITMAPINFO info = dibInfo(width, height, depth);
    if (depth <= 8)
        info.bmiColors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}, RGBQUAD{9, 99, 199, 0}};
    return std::move(makeSection(info).bitmap);
}

OwnedBitmap compatibleWith(const BITMAPINFO& held, int width, int height)
{
    const Section heldSection = makeSection(held);
    const OwnedDC dc = memoryDC();
    const gdi::Selection selected(dc.get(), heldSection.handle());
    return OwnedBitmap(CreateCompatibleBitmap(dc.get(), width, height));
}

// 8-bit runs over a 1024 x 1024 picture that set one pixel of the bottom row.
OwnedBitmap fromRuns()
{
    BITMAPINFO info = dibInfo(1024, 1024, 8, BI_RLE8);
    info.bmiColors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    const std::vector<std::uint8_t> runs{1, 1, 0, 1};
    return OwnedBitmap(CreateDIBitmap(HDC::Null, &info.bmiHeader, CBM_INIT, runs, &info, DIB_RGB_COLORS));
}

// A 24-bit picture of 16 x 16 laid over a 512 x 512 bitmap.
OwnedBitmap fromSmallerPicture()
{
    const BITMAPINFO size = dibInfo(512, 512, 24);
    const BITMAPINFO picture = dibInfo(16, 16, 24);
    const std::vector<std::uint8_t> bits(16 * 48, 0x40);
    return OwnedBitmap(CreateDIBitmap(HDC::Null, &size.bmiHeader, CBM_INIT, bits, &picture, DIB_RGB_COLORS));
}

class Reuse : public StorageChecked<::testing::TestWithParam<KindCase>> {};

// Blank but where a picture was given.
TEST_P(Reuse, ABitmapMadeAfterOneOfItsSizeWentStartsAsInFreshMemory)
{
    // A bitmap of the size stays alive, as the untouched copy does in a re-render.
    const OwnedBitmap holder = GetParam().make();
    ASSERT_TRUE(holder);
    const std::vector<std::uint32_t> fresh = contents(holder.get());
    detail::releaseKeptBlocks();
    OwnedBitmap gone = GetParam().make();
    ASSERT_TRUE(gone);
    ASSERT_GE(byteSize(gone.get()), detail::kSystemBlockBytes);
    paint(gone.get());
    BITMAP before;
    ASSERT_NE(GetObjectA(gone.get(), kBitmapObjectSize, &before), 0);
    gone.reset();
    ASSERT_EQ(keptBlocks().count, 1u);

    const OwnedBitmap made = GetParam().make();
    ASSERT_TRUE(made);
    EXPECT_EQ(keptBlocks().count, 0u) << "the kept block was not taken";
    BITMAP after;
    ASSERT_NE(GetObjectA(made.get(), kBitmapObjectSize, &after), 0);
    EXPECT_EQ(after.bmBits, before.bmBits) << "a section reuses the very memory";
    EXPECT_EQ(contents(made.get()), fresh);
}
INSTANTIATE_TEST_SUITE_P(Kinds, Reuse, ::testing::Values(
    KindCase{"compatibleScreen", [] { return OwnedBitmap(CreateCompatibleBitmap(HDC::Null, 512, 512)); }},
    KindCase{"compatibleMonochrome", [] {
        const OwnedDC dc = memoryDC();
        return OwnedBitmap(CreateCompatibleBitmap(dc.get(), 4096, 2048));
    }},
    KindCase{"compatibleSection", [] { return compatibleWith(dibInfo(1, 1, 32), 512, 512); }},
    KindCase{"compatibleSectionOfIndices", [] {
        BITMAPINFO held = dibInfo(1, 1, 8);
        held.bmiColors = {RGBQUAD{1, 2, 3, 0}};
        return compatibleWith(held, 1000, 1049);
    }},
    KindCase{"sectionBottomUp", [] { return section(512, 512, 32); }},
    KindCase{"sectionTopDown", [] { return section(512, -512, 32); }},
    KindCase{"sectionOfTriples", [] { return section(1023, 350, 24); }},   // rows padded by one byte
    KindCase{"sectionOfWords", [] { return section(1023, 513, 16); }},
    KindCase{"sectionOfBytes", [] { return section(1021, 1030, 8); }},
    KindCase{"sectionOfNibbles", [] { return section(2047, 1025, 4); }},
    KindCase{"sectionOfBits", [] { return section(8191, 1025, 1); }},
    KindCase{"blankDeviceBitmap", [] {
        const BITMAPINFO header = dibInfo(512, 512, 32);
        return OwnedBitmap(CreateDIBitmap(HDC::Null, &header.bmiHeader, 0, {}, nullptr, DIB_RGB_COLORS));
    }},
    KindCase{"fromRuns", fromRuns},
    KindCase{"fromSmallerPicture", fromSmallerPicture}),
    ByName{});

// What a bitmap whose memory once held another's shows after a partial write
// or as the source of a copy: only zeros where nothing was written.
class StaleBytes : public StorageChecked<> {
protected:
    void SetUp() override
    {
        StorageChecked::SetUp();
        OwnedBitmap gone(CreateCompatibleBitmap(HDC::Null, kSide, kSide));
        paint(gone.get());
        gone.reset();
        ASSERT_EQ(keptBlocks().count, 1u);
    }
    void TearDown() override
    {
        m_holder.reset();
        StorageChecked::TearDown();
    }
    static constexpr int kSide = 512;
    OwnedBitmap m_holder{CreateCompatibleBitmap(HDC::Null, kSide, kSide)};
};

TEST_F(StaleBytes, StayHiddenAroundAPartialWrite)
{
    const OwnedBitmap made(CreateCompatibleBitmap(HDC::Null, kSide, kSide));
    ASSERT_EQ(keptBlocks().count, 0u);
    const Section dot = makeTopDown32(1, 1, {0x123456});
    ASSERT_TRUE(blit(made.get(), 7, 9, 1, 1, dot.handle(), 0, 0));
    std::vector<std::uint32_t> expected(kSide * kSide, 0);
    expected[9 * kSide + 7] = 0x123456;
    EXPECT_EQ(readBack(made.get()), expected);
}

TEST_F(StaleBytes, StayHiddenFromAWholeCopy)
{
    const OwnedBitmap made(CreateCompatibleBitmap(HDC::Null, kSide, kSide));
    ASSERT_EQ(keptBlocks().count, 0u);
    const OwnedBitmap copy(CreateCompatibleBitmap(HDC::Null, kSide, kSide));
    ASSERT_TRUE(blit(copy.get(), 0, 0, kSide, kSide, made.get(), 0, 0));
    expectBlank(copy.get());
    expectBlank(made.get());
}

// Whole copies between device-dependent bitmaps share their memory; writing
// either must leave the other as it was.
class SharedPixels : public StorageChecked<> {
protected:
    static constexpr int kWidth = 37, kHeight = 23;   // rows of 148 bytes, no padding
    static std::vector<std::uint32_t> pattern(std::uint32_t seed)
    {
        std::vector<std::uint32_t> pixels(kWidth * kHeight);
        for (std::uint32_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i * 2654435761u + seed) & 0xFFFFFF;
        return pixels;
    }
    // The original and its whole copy.
    void SetUp() override
    {
        StorageChecked::SetUp();
        writeIn(m_original.get(), kWidth, kHeight, m_pixels);
        ASSERT_TRUE(blit(m_copy.get(), 0, 0, kWidth, kHeight, m_original.get(), 0, 0));
    }
    void TearDown() override
    {
        m_original.reset();
        m_copy.reset();
        StorageChecked::TearDown();
    }
    const std::vector<std::uint32_t> m_pixels = pattern(1);
    OwnedBitmap m_original{CreateCompatibleBitmap(HDC::Null, kWidth, kHeight)};
    OwnedBitmap m_copy{CreateCompatibleBitmap(HDC::Null, kWidth, kHeight)};
};

TEST_F(SharedPixels, WritingTheOriginalLeavesTheCopy)
{
    const Section dot = makeTopDown32(1, 1, {0xABCDEF});
    ASSERT_TRUE(blit(m_original.get(), 3, 4, 1, 1, dot.handle(), 0, 0));
    std::vector<std::uint32_t> changed = m_pixels;
    changed[4 * kWidth + 3] = 0xABCDEF;
    EXPECT_EQ(readBack(m_original.get()), changed);
    EXPECT_EQ(readBack(m_copy.get()), m_pixels);
}

TEST_F(SharedPixels, OverwritingTheCopyWholeLeavesTheOriginal)
{
    const std::vector<std::uint32_t> other = pattern(2);
    writeIn(m_copy.get(), kWidth, kHeight, other);
    EXPECT_EQ(readBack(m_copy.get()), other);
    EXPECT_EQ(readBack(m_original.get()), m_pixels);
}

TEST_F(SharedPixels, CopyingTheCopyOntoItselfLeavesTheOriginal)
{
    const OwnedDC dc = memoryDC();
    {
        const gdi::Selection held(dc.get(), m_copy.get());
        ASSERT_TRUE(BitBlt(dc.get(), 1, 0, kWidth - 1, kHeight, dc.get(), 0, 0, SRCCOPY));
    }
    std::vector<std::uint32_t> shifted = m_pixels;
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&m_pixels[static_cast<std::size_t>(y * kWidth)], kWidth - 1,
                    &shifted[static_cast<std::size_t>(y * kWidth + 1)]);
    EXPECT_EQ(readBack(m_copy.get()), shifted);
    EXPECT_EQ(readBack(m_original.get()), m_pixels);
}

TEST_F(SharedPixels, OutliveTheOriginal)
{
    const OwnedBitmap third(CreateCompatibleBitmap(HDC::Null, kWidth, kHeight));
    ASSERT_TRUE(blit(third.get(), 0, 0, kWidth, kHeight, m_copy.get(), 0, 0));
    m_original.reset();
    EXPECT_EQ(readBack(m_copy.get()), m_pixels);
    writeIn(m_copy.get(), kWidth, kHeight, pattern(3));
    EXPECT_EQ(readBack(third.get()), m_pixels);
}

// Kept blocks: how many, how large, and for how long.
class Kept : public StorageChecked<> {
protected:
    static OwnedBitmap picture(int width = 512, int height = 512)
    {
        return OwnedBitmap(CreateCompatibleBitmap(HDC::Null, width, height));
    }
};

TEST_F(Kept, AtMostTwoAndOnlyWhileABitmapOfTheirSizeLives)
{
    const std::size_t bitmaps = liveObjectCount(OBJ_BITMAP);
    OwnedBitmap a = picture(), b = picture(), c = picture(), d = picture();
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(keptBlocks().count, detail::kMaxKeptBlocks);
    EXPECT_EQ(keptBlocks().bytes, detail::kMaxKeptBlocks * 512 * 512 * 4);
    EXPECT_EQ(liveObjectCount(OBJ_BITMAP), bitmaps + 1) << "kept memory is no object";
    d.reset();
    EXPECT_EQ(keptBlocks().count, 0u);
}

TEST_F(Kept, GoBackBeforeFreshMemoryIsTaken)
{
    const OwnedBitmap holder = picture();
    picture().reset();
    ASSERT_EQ(keptBlocks().count, 1u);
    const OwnedBitmap other = picture(513, 512);
    EXPECT_EQ(keptBlocks().count, 0u);
}

TEST_F(Kept, NeverSmallOnesOrOnesAboveTheByteBound)
{
    const OwnedBitmap small = picture(64, 64);
    picture(64, 64).reset();
    EXPECT_EQ(keptBlocks().count, 0u);
    // Past the bound: 16384 x 8193 x 4 bytes, never touched, so never resident.
    const OwnedBitmap huge = picture(16384, 8193);
    ASSERT_TRUE(huge);
    picture(16384, 8193).reset();
    EXPECT_EQ(keptBlocks().count, 0u);
}

TEST_F(Kept, DoNotLiftTheByteLimit)
{
    const OwnedBitmap holder = picture();
    picture().reset();
    ASSERT_EQ(keptBlocks().count, 1u);
    setBitmapByteLimit(512 * 512 * 4 - 1);
    const OwnedBitmap refused = picture();
    setBitmapByteLimit(kDefaultBitmapByteLimit);
    EXPECT_FALSE(refused);
    EXPECT_EQ(keptBlocks().count, 1u);
}

}   // namespace
}   // namespace gdi::test

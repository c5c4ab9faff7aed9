// SPDX-License-Identifier: MIT
// Bitmaps too large to make, or whose memory runs out: Null, nothing left.
#include "gdi_test_support.h"

namespace gdi::test {
namespace {

using test::PrintTo;   // rows print by name

// `limit` is in bytes and is in force for the whole test.
struct LimitCase {
    const char* name;
    int width, height;
    std::uint16_t depth;
    std::uint64_t limit;
};
class TooLarge : public LeakChecked<::testing::TestWithParam<LimitCase>> {
protected:
    void SetUp() override { setBitmapByteLimit(GetParam().limit); }
    // The limit is global and would reach into later tests, so it is put back here. The base call
    // has to stay, since it is what this override replaces.
    void TearDown() override
    {
        setBitmapByteLimit(kDefaultBitmapByteLimit);
        LeakChecked::TearDown();
    }
};

TEST_P(TooLarge, EveryCallGivesNull)
{
    const auto& c = GetParam();
    const BITMAPINFO info = dibInfo(c.width, c.height, c.depth);
    // Starts out non-null, so finding nullptr afterwards proves that the failed call cleared it.
    void* bits = &bits;
    EXPECT_EQ(CreateDIBSection(HDC::Null, &info, DIB_RGB_COLORS, &bits, nullptr, 0), HBITMAP::Null);
    EXPECT_EQ(bits, nullptr);
    // With a null context these two make 32-bit bitmaps, so the size matches the row's only at
    // that depth.
    if (c.depth == 32) {
        EXPECT_EQ(CreateCompatibleBitmap(HDC::Null, c.width, c.height), HBITMAP::Null);
        EXPECT_EQ(CreateDIBitmap(HDC::Null, &info.bmiHeader, 0, {}, nullptr, DIB_RGB_COLORS), HBITMAP::Null);
    }
}
// 3 x 3 at 32 bits takes 36 bytes against 35. sixteenGiB is 2^34 bytes, which cut to 32 bits would
// be 0. The two long rows have no effective limit, so the row length alone must refuse them:
// 0x20000000 * 4 is 2^31, one past the largest int.
INSTANTIATE_TEST_SUITE_P(Sizes, TooLarge, ::testing::Values(
    LimitCase{"oneByteOverLimit", 3, 3, 32, 35},
    LimitCase{"limitOfZero", 1, 1, 32, 0},
    LimitCase{"aboveDefault", 65536, 4097, 32, kDefaultBitmapByteLimit},
    LimitCase{"sixteenGiB", 65536, 65536, 32, kDefaultBitmapByteLimit},
    LimitCase{"rowLongerThanInt", 0x7FFFFFFF, 1, 32, ~std::uint64_t{0}},
    LimitCase{"rowLongerThanIntTopDown", 0x20000000, -1, 32, ~std::uint64_t{0}},
    LimitCase{"tallMono", 1, 0x7FFFFFFF, 1, kDefaultBitmapByteLimit}),
    ByName{});

class Limit : public GdiTest {};

TEST_F(Limit, ExactlyAtTheLimitFits)
{
    setBitmapByteLimit(36);
    const OwnedBitmap fits(CreateCompatibleBitmap(HDC::Null, 3, 3));
    setBitmapByteLimit(kDefaultBitmapByteLimit);
    EXPECT_TRUE(fits);
    EXPECT_EQ(bitmapByteLimit(), kDefaultBitmapByteLimit);
}

TEST_F(Limit, FailedDecodeLeavesNothing)
{
    // The bitmap is made before the pixels are found short: it must go again.
    const BITMAPINFO info = dibInfo(4, 4, 24);
    // Four rows of 12 bytes make 48, so this is one short.
    const std::vector<std::uint8_t> bits(47);
    EXPECT_EQ(CreateDIBitmap(HDC::Null, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS), HBITMAP::Null);
}

}   // namespace
}   // namespace gdi::test

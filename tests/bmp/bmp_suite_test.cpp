// SPDX-License-Identifier: MIT
// The BMP conformance suite: every good file equals its reference picture; every other file
// has a fixed outcome, so a change of behaviour shows; nothing leaks either way.
#include "bmp_file.h"
#include "gdi_support.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bmp::Status;

const std::string kSuite = HSL_TESTDATA_DIR "/bmpsuite/";

struct SuiteCase {
    std::string file;        // below bmpsuite/
    Status status;
    std::string reference;   // below bmpsuite/html/; empty: nothing to compare
    bool palette;            // a logical palette comes with the bitmap
    std::size_t differing = 0;   // pixels known to differ from the reference
};

// Reference choices where the suite offers several:
//   RLE files with skipped pixels: the -b picture, as our runs leave skipped pixels black.
//   pal8nonsquare: the -e picture, as stored (we never stretch).
//   unused bits set (fakealpha, faketrns): the opaque picture, as those bits are not alpha.
//   pixels with alpha: colour compared, alpha ignored, as bitmaps here carry none;
//   pixels that the reference leaves fully transparent have no colour to compare.
//   rgb32-111110: rgb24.png was quantised from the suite's source colours, not
//     from these 11-bit fields; 128 reds lie just above a half and round up.
//   b/ files that are g/pal1 with a lying size or resolution field: pal1.png.
const std::vector<SuiteCase> kCases = {
    {"g/pal1.bmp", Status::Ok, "pal1.png", false},
    {"g/pal1bg.bmp", Status::Ok, "pal1bg.png", false},
    {"g/pal1wb.bmp", Status::Ok, "pal1.png", false},
    {"g/pal4.bmp", Status::Ok, "pal4.png", false},
    {"g/pal4gs.bmp", Status::Ok, "pal4gs.png", false},
    {"g/pal4rle.bmp", Status::Ok, "pal4.png", false},
    {"g/pal8-0.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8gs.bmp", Status::Ok, "pal8gs.png", true},
    {"g/pal8nonsquare.bmp", Status::Ok, "pal8nonsquare-e.png", true},
    {"g/pal8os2.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8rle.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8topdown.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8v4.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8v5.bmp", Status::Ok, "pal8.png", true},
    {"g/pal8w124.bmp", Status::Ok, "pal8w124.png", true},
    {"g/pal8w125.bmp", Status::Ok, "pal8w125.png", true},
    {"g/pal8w126.bmp", Status::Ok, "pal8w126.png", true},
    {"g/rgb16-565.bmp", Status::Ok, "rgb16-565.png", false},
    {"g/rgb16-565pal.bmp", Status::Ok, "rgb16-565.png", false},
    {"g/rgb16.bmp", Status::Ok, "rgb16.png", false},
    {"g/rgb16bfdef.bmp", Status::Ok, "rgb16.png", false},
    {"g/rgb24.bmp", Status::Ok, "rgb24.png", false},
    {"g/rgb24pal.bmp", Status::Ok, "rgb24.png", false},
    {"g/rgb32.bmp", Status::Ok, "rgb24.png", false},
    {"g/rgb32bf.bmp", Status::Ok, "rgb24.png", false},
    {"g/rgb32bfdef.bmp", Status::Ok, "rgb24.png", false},

    {"q/pal1huffmsb.bmp", Status::Unsupported, "", false},   // 64-byte header
    {"q/pal1p1.bmp", Status::Ok, "pal1p1.png", false},
    {"q/pal2.bmp", Status::Unsupported, "", false},
    {"q/pal2color.bmp", Status::Unsupported, "", false},
    {"q/pal4rlecut.bmp", Status::Ok, "pal4rlecut-b.png", false},
    {"q/pal4rletrns.bmp", Status::Ok, "pal4rletrns-b.png", false},
    {"q/pal8offs.bmp", Status::Ok, "pal8.png", true},
    {"q/pal8os2-hs.bmp", Status::Ok, "pal8.png", true},
    {"q/pal8os2-sz.bmp", Status::Ok, "pal8.png", true},
    {"q/pal8os2sp.bmp", Status::NotBitmap, "", false},   // 256 implied entries overlap the pixels
    {"q/pal8os2v2-16.bmp", Status::Unsupported, "", false},
    {"q/pal8os2v2-40sz.bmp", Status::Ok, "pal8.png", true},
    {"q/pal8os2v2-sz.bmp", Status::Unsupported, "", false},
    {"q/pal8os2v2.bmp", Status::Unsupported, "", false},
    {"q/pal8oversizepal.bmp", Status::Ok, "pal8.png", true},
    {"q/pal8rlecut.bmp", Status::Ok, "pal8rlecut-b.png", true},
    {"q/pal8rletrns.bmp", Status::Ok, "pal8rletrns-b.png", true},
    {"q/rgb16-231.bmp", Status::Ok, "rgb16-231.png", false},
    {"q/rgb16-3103.bmp", Status::Ok, "rgb16-3103.png", false},
    {"q/rgb16faketrns.bmp", Status::Ok, "rgb16.png", false},
    {"q/rgb24jpeg.bmp", Status::Unsupported, "", false},
    {"q/rgb24largepal.bmp", Status::Ok, "rgb24.png", false},
    {"q/rgb24lprof.bmp", Status::Ok, "rgb24.png", false},
    {"q/rgb24png.bmp", Status::Unsupported, "", false},
    {"q/rgb24prof.bmp", Status::Ok, "rgb24.png", false},
    {"q/rgb24prof2.bmp", Status::Ok, "", false},   // colours need its profile, which we do not apply
    {"q/rgb24rle24.bmp", Status::Unsupported, "", false},
    {"q/rgb32-111110.bmp", Status::Ok, "rgb24.png", false, 128},
    {"q/rgb32-7187.bmp", Status::Ok, "rgb32-7187.png", false},
    {"q/rgb32-xbgr.bmp", Status::Ok, "rgb24.png", false},
    {"q/rgb32fakealpha.bmp", Status::Ok, "rgb24.png", false},
    {"q/rgb32h52.bmp", Status::Ok, "rgb24.png", false},
    {"q/rgba16-1924.bmp", Status::Ok, "rgba16-1924.png", false},
    {"q/rgba16-4444.bmp", Status::Ok, "rgba16-4444.png", false},
    {"q/rgba16-5551.bmp", Status::Ok, "rgba16-5551.png", false},
    {"q/rgba32-1.bmp", Status::Ok, "rgba32.png", false},
    {"q/rgba32-1010102.bmp", Status::Ok, "rgba32-1010102.png", false},
    {"q/rgba32-2.bmp", Status::Ok, "rgba32.png", false},
    {"q/rgba32-61754.bmp", Status::Ok, "rgba32-61754.png", false},
    {"q/rgba32-81284.bmp", Status::Ok, "rgba32-81284.png", false},
    {"q/rgba32abf.bmp", Status::Unsupported, "", false},
    {"q/rgba32h56.bmp", Status::Ok, "rgba32.png", false},
    {"q/rgba64.bmp", Status::Unsupported, "", false},

    {"b/badbitcount.bmp", Status::Unsupported, "", false},
    {"b/badbitssize.bmp", Status::Ok, "pal1.png", false},   // biSizeImage counts only for RLE
    {"b/baddens1.bmp", Status::Ok, "pal1.png", false},
    {"b/baddens2.bmp", Status::Ok, "pal1.png", false},
    {"b/badfilesize.bmp", Status::Ok, "pal1.png", false},
    {"b/badheadersize.bmp", Status::Unsupported, "", false},
    {"b/badpalettesize.bmp", Status::Truncated, "", false},
    {"b/badplanes.bmp", Status::NotBitmap, "", false},
    {"b/badrle.bmp", Status::Ok, "", true},   // runs past a row's end are dropped
    {"b/badrle4.bmp", Status::Ok, "", false},
    {"b/badrle4bis.bmp", Status::Ok, "", false},
    {"b/badrle4ter.bmp", Status::Ok, "", false},
    {"b/badrlebis.bmp", Status::Ok, "", true},
    {"b/badrleter.bmp", Status::Ok, "", true},
    {"b/badwidth.bmp", Status::NotBitmap, "", false},
    {"b/pal8badindex.bmp", Status::Ok, "", true},   // indices past the table read black
    {"b/reallybig.bmp", Status::TooLarge, "", false},
    {"b/rgb16-880.bmp", Status::Ok, "rgb16-880.png", false},
    {"b/rletopdown.bmp", Status::Unsupported, "", false},
    {"b/shortfile.bmp", Status::Truncated, "", false},

    {"x/ba-bm.bmp", Status::NotBitmap, "", false},
};

struct Difference {
    std::size_t pixels = 0;
    std::string first;
};

// How many pixels differ in red, green or blue, and the first of them.
Difference compareWithReference(const gdi::Pixels& got, const QImage& reference)
{
    if (got.width != reference.width() || got.height != reference.height())
        return {SIZE_MAX, "size " + std::to_string(got.width) + " x " + std::to_string(got.height)};
    std::size_t differ = 0;
    std::ostringstream first;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb pixel = reference.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;   // a fully transparent pixel's colour means nothing
            const QRgb want = pixel & 0x00FFFFFF;
            const std::uint32_t have = got.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(got.width)
                                               + static_cast<std::size_t>(x)] & 0x00FFFFFF;
            if (have != want && differ++ == 0)
                first << std::hex << " first at (" << std::dec << x << ", " << y << "): " << std::hex << have
                      << " instead of " << want;
        }
    }
    return {differ, first.str()};
}

class BmpSuite : public testsupport::GdiLeakCheck, public ::testing::WithParamInterface<SuiteCase> {};

TEST_P(BmpSuite, LoadsAsItsReference)
{
    const SuiteCase& c = GetParam();
    const gdi::HDC dc = gdi::CreateCompatibleDC(gdi::HDC::Null);
    const bmp::LoadResult result = bmp::loadFile(kSuite + c.file, dc);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(static_cast<bool>(result.bitmap), result.status == Status::Ok);
    EXPECT_EQ(static_cast<bool>(result.palette), c.palette);
    if (!c.reference.empty() && result.bitmap) {
        // Non-premultiplied 8-bit channels, whatever depth the reference has.
        const QImage reference = QImage(QString::fromStdString(kSuite + "html/" + c.reference))
                                     .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(reference.isNull()) << c.reference;
        const Difference d = compareWithReference(gdi::readPixels(result.bitmap.get()), reference);
        EXPECT_EQ(d.pixels, c.differing) << c.reference << d.first;
    }
    EXPECT_TRUE(gdi::DeleteDC(dc));
}

std::string rowName(const ::testing::TestParamInfo<SuiteCase>& row)
{
    std::string name = row.param.file.substr(0, row.param.file.size() - 4);
    std::replace_if(name.begin(), name.end(), [](unsigned char ch) { return std::isalnum(ch) == 0; }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuite, ::testing::ValuesIn(kCases), rowName);

// A file added to the suite must get a row, or its outcome would go unseen.
TEST(BmpSuiteTable, CoversEveryFile)
{
    std::set<std::string> listed;
    for (const SuiteCase& c : kCases)
        listed.insert(c.file);
    std::set<std::string> present;
    for (const char* folder : {"g", "q", "b", "x"})
        for (const auto& entry : std::filesystem::directory_iterator(kSuite + folder))
            present.insert(std::string(folder) + "/" + entry.path().filename().string());
    EXPECT_EQ(listed, present);
}

}   // namespace

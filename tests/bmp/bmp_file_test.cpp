// SPDX-License-Identifier: MIT
// Loading from disk and into the GDI layer: file roads, every cut of a file, palettes, refusals.
#include "bmp_file.h"
#include "gdi_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using bmp::Status;
namespace fs = std::filesystem;

const std::string kSuite = HSL_TESTDATA_DIR "/bmpsuite/";

std::vector<std::uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t offBitsOf(const std::vector<std::uint8_t>& file)
{
    return std::uint32_t{file.at(10)} | std::uint32_t{file.at(11)} << 8 | std::uint32_t{file.at(12)} << 16
           | std::uint32_t{file.at(13)} << 24;
}

class BmpFileTest : public testsupport::GdiLeakCheck {
protected:
    void SetUp() override
    {
        // Parameterised names hold a '/', which would nest the folder and leave its parent behind.
        std::string name = std::string("bmp_file_test_") + std::to_string(::getpid()) + "_"
                           + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ranges::replace(name, '/', '_');
        m_dir = fs::temp_directory_path() / name;
        fs::create_directories(m_dir);
        m_dc = gdi::CreateCompatibleDC(gdi::HDC::Null);
    }
    void TearDown() override
    {
        gdi::DeleteDC(m_dc);
        fs::remove_all(m_dir);
        testsupport::GdiLeakCheck::TearDown();
    }

    fs::path m_dir;
    gdi::HDC m_dc = gdi::HDC::Null;
};

struct FileCase {
    std::string name;
    std::function<fs::path(const fs::path& dir)> make;
    Status expected;
};

class BmpFileRoads : public BmpFileTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BmpFileRoads, YieldStatus)
{
    const bmp::LoadResult r = bmp::loadFile(GetParam().make(m_dir).string(), m_dc);
    EXPECT_EQ(r.status, GetParam().expected);
    EXPECT_EQ(static_cast<bool>(r.bitmap), r.status == Status::Ok);
}

fs::path writeFile(const fs::path& dir, const std::string& text)
{
    const fs::path p = dir / "file.bmp";
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

INSTANTIATE_TEST_SUITE_P(Roads, BmpFileRoads, ::testing::Values(
    FileCase{"Missing", [](const fs::path& d) { return d / "missing.bmp"; }, Status::Unreadable},
    FileCase{"Folder", [](const fs::path& d) { return d; }, Status::Unreadable},
    FileCase{"Empty", [](const fs::path& d) { return writeFile(d, ""); }, Status::NotBitmap},
    FileCase{"Text", [](const fs::path& d) { return writeFile(d, "not a picture\n"); }, Status::NotBitmap},
    // Sparse: refused from its size alone, before a byte is read.
    FileCase{"AboveTheFileCap", [](const fs::path& d) {
        const fs::path p = writeFile(d, "BM");
        fs::resize_file(p, bmp::kMaxFileBytes + 1);
        return p;
    }, Status::TooLarge},
    FileCase{"Picture", [](const fs::path&) { return fs::path(kSuite + "g/pal4.bmp"); }, Status::Ok}),
    [](const auto& row) { return row.param.name; });

// Every cut of a file: cut in the headers or the colour table it is Truncated;
// cut in the pixels it is Truncated too, except run-length data, which keeps
// what it decoded. Each cut sits in a buffer of exactly its size, so the
// sanitizer build sees any read past it.
struct CutCase {
    std::string name;
    std::string file;
    Status cutInPixels;
};

class BmpEveryCut : public BmpFileTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(BmpEveryCut, NeverReadsPastTheEnd)
{
    const std::vector<std::uint8_t> whole = readAll(kSuite + GetParam().file);
    ASSERT_GT(whole.size(), 54U);
    const std::uint32_t pixelsAt = offBitsOf(whole);
    std::size_t wrong = 0;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const auto cut = std::make_unique<std::uint8_t[]>(n);
        std::copy_n(whole.begin(), n, cut.get());
        const bmp::LoadResult r = bmp::load({cut.get(), n}, m_dc);
        const Status expected = n < 2 ? Status::NotBitmap
                                   : n < pixelsAt ? Status::Truncated
                                                  : GetParam().cutInPixels;
        if (r.status != expected && wrong++ == 0)
            ADD_FAILURE() << "cut at " << n << " gave status " << int(r.status);
    }
    EXPECT_EQ(wrong, 0U);
    const bmp::LoadResult full = bmp::load(whole, m_dc);
    EXPECT_EQ(full.status, Status::Ok);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpEveryCut, ::testing::Values(
    CutCase{"Rle4", "g/pal4rle.bmp", Status::Ok},
    CutCase{"CoreHeader8", "g/pal8os2.bmp", Status::Truncated},
    CutCase{"Bitfields16WithTable", "g/rgb16-565pal.bmp", Status::Truncated},
    CutCase{"V5Header", "g/pal8v5.bmp", Status::Truncated}),
    [](const auto& row) { return row.param.name; });

// The palette is realised while the bitmap is made, and the context gets its
// own palette back: it must not keep one that the caller will delete.
TEST_F(BmpFileTest, PutsTheContextsPaletteBack)
{
    gdi::LOGPALETTE log;
    log.palPalEntry.resize(4);
    const gdi::HPALETTE mine = gdi::CreatePalette(&log);
    const gdi::HPALETTE original = gdi::SelectPalette(m_dc, mine, false);
    bmp::LoadResult r = bmp::loadFile(kSuite + "g/pal8.bmp", m_dc);
    ASSERT_EQ(r.status, Status::Ok);
    ASSERT_TRUE(r.palette);
    EXPECT_EQ(gdi::SelectPalette(m_dc, original, false), mine);
    EXPECT_TRUE(gdi::DeleteObject(r.palette.release()));   // not left selected anywhere
    EXPECT_TRUE(gdi::DeleteObject(mine));
}

// The GDI layer refuses the bitmap (here: not enough memory): nothing made is kept.
TEST_F(BmpFileTest, RefusedBitmapTakesItsPaletteAlong)
{
    const std::uint64_t limit = gdi::bitmapByteLimit();
    gdi::setBitmapByteLimit(127 * 64 * 4 - 1);
    const bmp::LoadResult r = bmp::loadFile(kSuite + "g/pal8.bmp", m_dc);
    gdi::setBitmapByteLimit(limit);
    EXPECT_EQ(r.status, Status::OutOfMemory);
    EXPECT_FALSE(r.bitmap);
    EXPECT_FALSE(r.palette);
}

}   // namespace

// SPDX-License-Identifier: MIT
// The "File" action through the real dialog: every outcome, the untouched copy it leaves, and no re-render.
#include "window_support.h"

#include "bitmap_functions.h"
#include "picture.h"
#include "slider.h"
#include "window.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using apptest::Answer;

// A 24-bit row takes 37 * 3 = 111 bytes and is padded to 112, while the 20 pixels of kOther fill
// 60 bytes exactly; the two together cover both kinds of row.
const apptest::Picture kSmall = apptest::patterned(37, 23, 1);   // odd width: padded rows
const apptest::Picture kOther = apptest::patterned(20, 11, 2);
const apptest::Picture kPaletted = apptest::patterned(19, 17, 3);

// What the picture control shows after the action.
enum class Shown { FilePicture, AsBefore, Nothing };

struct LoadCase {
    const char* name;
    const char* before;   // file loaded and adjusted first; null: nothing loaded yet
    Answer answer;
    const char* typed;    // below the test's folder
    Shown shown;
    bool pathKept;        // cFile holds the typed path; otherwise ""
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class LoadTest : public apptest::AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        writeBmp("small.bmp", apptest::bmp24(kSmall));
        writeBmp("other.bmp", apptest::bmp24(kOther));
        writeBmp("paletted.bmp", apptest::bmp8(kPaletted));
        writeBmp("text.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'});
        writeBmp("empty.bmp", {});
        m_liveBeforeLoading = gdi::liveObjectCount();
    }
    // Everything but the control's bitmap, its palette and the untouched copy.
    std::size_t m_liveBeforeLoading = 0;
};

class LoadOutcome : public LoadTest, public ::testing::WithParamInterface<LoadCase> {};


// Runs one row in three stages: optionally load and adjust a picture, use "File" once, then check
// the variables, the sliders, the screen and the GDI objects in turn.
TEST_P(LoadOutcome, ShowsCopiesAndZeroesWithoutReRendering)
{
    const LoadCase& c = GetParam();
    gdi::HBITMAP shownBefore = gdi::HBITMAP::Null;
    std::vector<std::uint32_t> pixelsBefore;
    if (c.before != nullptr) {
        load(c.before);
        drag(m_v.oSHue, 217);
        keys(m_v.oSSat, Qt::Key_Left, 3);
        // The drag moves the thumb 66 pixels for 90 units of hue. Three Left keys give -2 and not
        // -3, so a key press is not one unit: at the drag's scale of 264 pixels for a whole range,
        // three pixels of saturation's 200 units are 2.27, cut to 2.
        ASSERT_EQ(std::tuple(m_v.nHue, m_v.nSat, m_v.nLig), std::tuple(90, -2, 0));
        shownBefore = m_v.oBmp->hBitmap;
        pixelsBefore = shown().rgb;
        // Without a visible difference, "as before" could not be told from a picture put back
        // unadjusted.
        ASSERT_NE(pixelsBefore, untouched().rgb) << "the adjustment shows";
    }
    const gdi::HBITMAP copyBefore = m_v.hBmpOrg;
    const QString folderBefore = QDir::currentPath();
    // The drag and keys above have raised the count, so it restarts here and covers the use of the
    // dialog alone.
    m_changes = 0;

    // Starts as the value that must not be seen, so the later check fails if the callback never
    // runs.
    std::uint32_t copyWhileOpen = gdi::OBJ_BITMAP;
    const apptest::DialogReport dialog =
        useFile(c.answer, file(c.typed), [&] { copyWhileOpen = gdi::GetObjectType(gdi::raw(copyBefore)); });

    EXPECT_TRUE(dialog.opened);
    EXPECT_EQ(dialog.title.toStdString(), "Select the file");
    EXPECT_EQ(dialog.warned, c.answer == Answer::MissingFolder);
    EXPECT_EQ(dialog.stayedOpen, c.answer == Answer::MissingFolder);
    // The path is kept as typed even when its file is missing or holds no picture; cancelling, or
    // a folder that does not exist, leaves "".
    EXPECT_EQ(m_v.cFile, c.pathKept ? file(c.typed) : "");
    EXPECT_EQ(QDir::currentPath(), folderBefore);
    EXPECT_EQ(m_changes, 0) << "loading re-renders nothing";
    EXPECT_EQ(std::tuple(m_v.nHue, m_v.nSat, m_v.nLig), std::tuple(0, 0, 0));
    const QRgb thumb = qRgb(192, 192, 192);   // the button face
    for (kit::TSlider* slider : sliders()) {
        EXPECT_EQ(slider->thumbPos(), 151);
        const QImage drawn = apptest::onScreen(slider);
        EXPECT_EQ(drawn.pixel(151, 15), thumb) << "the thumb shown at 0";
        // The drag left the hue thumb at 217; the button face there would mean the slider was
        // reset but not repainted.
        EXPECT_NE(drawn.pixel(217, 15), thumb) << "where the hue thumb stood";
    }
    if (copyBefore != gdi::HBITMAP::Null) {
        EXPECT_EQ(copyWhileOpen, 0U) << "the old untouched copy is gone before the dialog opens";
        EXPECT_EQ(gdi::GetObjectType(gdi::raw(copyBefore)), 0U) << "the old untouched copy is deleted";
    }

    const QImage view = apptest::onScreen(m_v.oBmp->viewport());
    const QRgb background = m_v.oBmp->palette().color(QPalette::Window).rgb();
    switch (c.shown) {
    case Shown::FilePicture:
        EXPECT_EQ(shown().rgb, kSmall.rgb);
        EXPECT_EQ(scrollPosition(), QPoint(0, 0));
        // Unstretched from the top-left corner, the rest of the view empty.
        EXPECT_EQ(view.pixel(0, 0), kSmall.rgb.front() | 0xFF000000U);
        // (36, 22) is the last of 37 x 23 pixels; one step right or down must already be
        // background, which a stretched picture would cover.
        EXPECT_EQ(view.pixel(36, 22), kSmall.rgb.back() | 0xFF000000U);
        EXPECT_EQ(view.pixel(37, 22), background);
        EXPECT_EQ(view.pixel(36, 23), background);
        break;
    case Shown::AsBefore:
        // In the row with nothing loaded, this compares Null with Null and then two empty pixel
        // lists.
        EXPECT_EQ(m_v.oBmp->hBitmap, shownBefore);
        EXPECT_EQ(shown().rgb, pixelsBefore) << "adjustments included";
        break;
    case Shown::Nothing:
        EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null);
        EXPECT_EQ(m_v.oBmp->hPalette, gdi::HPALETTE::Null);
        EXPECT_EQ(view.pixel(0, 0), background);
        EXPECT_EQ(view.pixel(150, 150), background);
        EXPECT_EQ(m_v.oBmp->hBitmap, gdi::HBITMAP::Null) << "not read again on a repaint";
        break;
    }

    // The copy and the shown bitmap come together or not at all. After a cancel over an adjusted
    // picture the new copy therefore holds the adjusted pixels, and the zeroed sliders start from
    // there.
    if (m_v.oBmp->hBitmap == gdi::HBITMAP::Null) {
        EXPECT_EQ(m_v.hBmpOrg, gdi::HBITMAP::Null);
    } else {
        ASSERT_EQ(gdi::GetObjectType(gdi::raw(m_v.hBmpOrg)), gdi::OBJ_BITMAP);
        EXPECT_NE(m_v.hBmpOrg, m_v.oBmp->hBitmap);
        gdi::BITMAP copy;
        gdi::BITMAP control;
        ASSERT_NE(gdi::GetObjectA(m_v.hBmpOrg, static_cast<int>(sizeof copy), &copy), 0);
        ASSERT_NE(gdi::GetObjectA(m_v.oBmp->hBitmap, static_cast<int>(sizeof control), &control), 0);
        EXPECT_EQ(std::tuple(copy.bmWidth, copy.bmHeight, copy.bmBitsPixel, copy.bmPlanes, copy.bmWidthBytes),
                  std::tuple(control.bmWidth, control.bmHeight, control.bmBitsPixel, control.bmPlanes,
                             control.bmWidthBytes));
        EXPECT_EQ(untouched().rgb, shown().rgb);
    }
    const std::size_t held = (m_v.oBmp->hBitmap != gdi::HBITMAP::Null ? 2U : 0U);
    EXPECT_EQ(gdi::liveObjectCount(), m_liveBeforeLoading + held) << "the shown bitmap and the untouched copy";
}

INSTANTIATE_TEST_SUITE_P(Roads, LoadOutcome, ::testing::Values(
    LoadCase{"ExistingFile", nullptr, Answer::Type, "small.bmp", Shown::FilePicture, true},
    LoadCase{"ExistingFileAfterAdjustments", "other.bmp", Answer::Type, "small.bmp", Shown::FilePicture, true},
    LoadCase{"SameFileAgainAfterAdjustments", "small.bmp", Answer::Type, "small.bmp", Shown::FilePicture, true},
    LoadCase{"CancelWithNothingShown", nullptr, Answer::Escape, "", Shown::AsBefore, false},
    LoadCase{"CancelWithAPictureShown", "other.bmp", Answer::Escape, "", Shown::AsBefore, false},
    LoadCase{"MissingFileInAnExistingFolder", "other.bmp", Answer::Type, "missing.bmp", Shown::AsBefore, true},
    LoadCase{"NameWithoutItsExtension", "other.bmp", Answer::Type, "small", Shown::AsBefore, true},
    LoadCase{"FolderThatDoesNotExist", "other.bmp", Answer::MissingFolder, "no such folder/small.bmp",
             Shown::AsBefore, false},
    LoadCase{"TextFileNamedBmp", "other.bmp", Answer::Type, "text.bmp", Shown::Nothing, true},
    LoadCase{"EmptyFile", "other.bmp", Answer::Type, "empty.bmp", Shown::Nothing, true}),
    [](const auto& row) { return std::string(row.param.name); });

// After every use there is at most the control's bitmap, its palette and one
// untouched copy, whatever the uses before left.
TEST_F(LoadTest, ManyUsesInARowHoldNoMoreThanThePictureItsPaletteAndOneCopy)
{
    struct Use {
        Answer answer;
        const char* typed;
        std::size_t held;   // objects alive afterwards
    };
    // The rows depend on their order: a cancel or a missing file keeps the count of the row
    // before, a file without a picture drops it to 0. Three is a bitmap, its palette and the copy;
    // a 24-bit picture has no palette and makes two.
    const Use uses[] = {
        {Answer::Type, "paletted.bmp", 3}, {Answer::Escape, "", 3},         {Answer::Type, "small.bmp", 2},
        {Answer::Type, "paletted.bmp", 3}, {Answer::Type, "missing.bmp", 3}, {Answer::Type, "text.bmp", 0},
        {Answer::Escape, "", 0},           {Answer::Type, "paletted.bmp", 3}, {Answer::Type, "empty.bmp", 0},
        {Answer::Type, "small.bmp", 2},    {Answer::Type, "small.bmp", 2},    {Answer::Escape, "", 2},
    };
    for (const Use& use : uses) {
        // A re-render swaps the shown bitmap for a new one; if the old one stayed alive, the count
        // below would be too high.
        keys(m_v.oSLig, Qt::Key_Right, 2);   // re-renders, when there is a picture, in between
        useFile(use.answer, file(use.typed));
        EXPECT_EQ(gdi::liveObjectCount(), m_liveBeforeLoading + use.held) << use.typed;
    }
    // The paletted picture came through its colour table.
    useFile(Answer::Type, file("paletted.bmp"));
    EXPECT_NE(m_v.oBmp->hPalette, gdi::HPALETTE::Null);
    // Pixels of an 8-bit file are indices, so the colours expected are those its table gives and
    // not kPaletted's own.
    EXPECT_EQ(shown().rgb, apptest::throughColourTable(kPaletted).rgb);
}

// The copy refused (as when memory runs out): the picture stays, there is no
// untouched copy, and the sliders change nothing until the next load.
TEST_F(LoadTest, CopyThatCannotBeMadeLeavesThePictureAndNoCopy)
{
    load("small.bmp");
    const gdi::HBITMAP shownBefore = m_v.oBmp->hBitmap;
    {
        const apptest::BitmapByteLimit tooSmall(100);   // the picture needs 37 x 23 x 4 bytes
        // The old copy is deleted before the dialog opens, and a new one is made even after a
        // cancel. Needing 3404 bytes against a limit of 100, it is refused, while the picture
        // already shown stays as it is.
        useFile(Answer::Escape);
    }
    EXPECT_EQ(m_v.hBmpOrg, gdi::HBITMAP::Null);
    EXPECT_EQ(m_v.oBmp->hBitmap, shownBefore);
    EXPECT_EQ(shown().rgb, kSmall.rgb);
    keys(m_v.oSHue, Qt::Key_Right);
    // The slider still reports its change; only the rendering is held back.
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(m_v.oBmp->hBitmap, shownBefore) << "no re-render without an untouched copy";
    EXPECT_EQ(gdi::liveObjectCount(), m_liveBeforeLoading + 1);
    // The limit ended with the inner block, so this load can make its copy again.
    load("small.bmp");
    EXPECT_EQ(untouched().rgb, kSmall.rgb);
}

}   // namespace

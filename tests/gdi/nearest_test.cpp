// SPDX-License-Identifier: MIT
// The nearest-colour search behind copies into a colour table, against a
// plain walk over every entry.
#include "gdi_test_support.h"

namespace gdi::test {
namespace {

using test::PrintTo;   // rows print by name

// Reference answer: squared distance over the three channels. The strict comparison keeps the
// lowest index on a tie, which the search under test must do too. The starting distance exceeds
// the largest possible, 3 * 255 * 255 = 195075.
std::uint8_t fullSearch(const std::vector<RGBQUAD>& table, std::uint32_t colour)
{
    const int r = static_cast<int>(colour >> 16 & 0xFF), g = static_cast<int>(colour >> 8 & 0xFF),
              b = static_cast<int>(colour & 0xFF);
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = i;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// Repeatable: the seed is a copy, so equal arguments give equal tables. The top byte is used
// because the low bits of such a generator repeat quickly. `spread` must not be 0; 40 crowds the
// table into levels 0 to 39.
std::vector<RGBQUAD> randomTable(std::size_t entries, std::uint32_t seed, std::uint8_t spread)
{
    std::vector<RGBQUAD> table;
    for (std::size_t i = 0; i < entries; ++i) {
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<std::uint8_t>((seed >> 24) % spread);
        };
        // Braces evaluate left to right, so the order of the three draws is fixed.
        table.push_back(RGBQUAD{next(), next(), next(), 0});
    }
    return table;
}

std::vector<RGBQUAD> greysWithTwins()
{
    std::vector<RGBQUAD> table;
    for (int i = 0; i < 256; ++i) {
        // The cast wraps at 256, so level 0 stands at indices 0, 1, 128 and 129, and the search
        // must answer 0. Level 2 lies midway between 0 and 4 and tests ties between different
        // greys.
        const auto v = static_cast<std::uint8_t>(i / 2 * 4);   // each grey twice, gaps between
        table.push_back(RGBQUAD{v, v, v, 0});
    }
    return table;
}

struct TableCase {
    const char* name;
    std::vector<RGBQUAD> table;
};

// Copies `colours` (as many as fit a width x height picture) into an 8-bit
// section with the table and checks every index.
void expectIndices(const std::vector<RGBQUAD>& table, int width, int height,
                   const std::vector<std::uint32_t>& colours)
{
    // Top-down, so that `s.bits[i]` lines up with `colours[i]`. That also needs a width divisible
    // by 4, or row padding would shift the indices.
    BITMAPINFO info = dibInfo(width, -height, 8);
    info.bmiColors = table;
    const Section s = makeSection(info);
    ASSERT_NE(s.handle(), HBITMAP::Null);
    writeIn(s.handle(), width, height, colours);
    // Counted and checked once, since a check per pixel could report millions of failures.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < colours.size(); ++i)
        wrong += s.bits[i] == fullSearch(table, colours[i]) ? 0u : 1u;
    EXPECT_EQ(wrong, 0u);
}

class Nearest : public LeakChecked<::testing::TestWithParam<TableCase>> {};

TEST_P(Nearest, MatchesAFullSearchOnSampledColours)
{
    std::vector<std::uint32_t> colours(256 * 256);
    // The multiplier is odd, so the low 24 bits differ for each i: 65536 distinct colours,
    // scattered over the cube.
    for (std::uint32_t i = 0; i < colours.size(); ++i)
        colours[i] = (i * 2654435761u) & 0xFFFFFF;
    expectIndices(GetParam().table, 256, 256, colours);
}

class NearestExhaustive : public LeakChecked<::testing::TestWithParam<TableCase>> {};

TEST_P(NearestExhaustive, MatchesAFullSearchOnEveryColour)
{
    // 4096 * 4096 is 2^24, so the index itself runs through each 24-bit colour once.
    std::vector<std::uint32_t> colours(4096 * 4096);
    for (std::uint32_t i = 0; i < colours.size(); ++i)
        colours[i] = i;
    expectIndices(GetParam().table, 4096, 4096, colours);
}

// Shared by both suites, so a new table also gets the slow exhaustive run.
const auto kTables = ::testing::Values(
    TableCase{"random256", randomTable(256, 1, 255)}, TableCase{"clustered256", randomTable(256, 7, 40)},
    TableCase{"random17", randomTable(17, 3, 255)}, TableCase{"greysWithTwins", greysWithTwins()});
INSTANTIATE_TEST_SUITE_P(Tables, Nearest, kTables, ByName{});
INSTANTIATE_TEST_SUITE_P(Tables, NearestExhaustive, kTables, ByName{});

}   // namespace
}   // namespace gdi::test

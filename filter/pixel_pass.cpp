// SPDX-License-Identifier: MIT
// The filter over a run of pixels, fast and byte for byte the plain result.
//
// Most of a pixel's work depends on fewer inputs than the pixel. RGBToHSL's
// saturation and lightness, and so the adjusted bounds m1, m2 and dm, depend
// only on the largest and smallest channel: a pair table. Its hue, the shifted
// hue and each channel's position depend only on (largest channel, the hue
// numerator, delta): a hue table, which also records which channel takes the
// rising or falling formula and which ones are simply m2 or m1. Both tables
// are filled by the plain functions themselves, a block at a time when a pixel
// first needs one, and are kept for the next pass while their amounts stay the
// same (a slider moves one amount at a time). What is left per pixel is that
// one formula, in the same extended arithmetic as HueToChannel.
#include "pixel_pass.h"

#include "extended.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace filter {

void AdjustPixelsHSLPlain(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    for (std::size_t i = 0; i + 4 <= bgrx.size(); i += 4) {
        const RGBBytes out = AdjustPixelHSL(bgrx[i + 2], bgrx[i + 1], bgrx[i], adjustment);
        bgrx[i] = out.blue;
        bgrx[i + 1] = out.green;
        bgrx[i + 2] = out.red;
    }
}

namespace {

// Bounds of one (largest, smallest) pair after the offsets. A grey result is
// m1 = m2 = lig with dm = 0, which either formula turns into lig exactly.
struct PairEntry {
    double m1;
    double dm;
};

// The same pair's m1 and m2 as bytes, apart so that the slope formula reads
// m1 and dm straight from the table into the extended registers.
struct PairBytes {
    std::uint8_t low;
    std::uint8_t high;
};

enum class Formula : std::uint8_t { Rising, Falling, Plain };

// One hue key: which channels (bit 0 blue, 1 green, 2 red) are m2 and which
// m1, and the slope of the one that is neither. Both slopes of HueToChannel
// take one shape, ((dm x y) x z) + m1, with the same roundings:
//   rising   y = t,                 z = inv60;
//   falling  y = 4 - (t x inv60),   z = 1, which multiplies exactly.
// The falling y is an extended value of up to 62 bits, held as a double and
// a float whose extended sum gives it back exactly. One shape means no
// branch on which slope, and those branches follow the noise of a photo.
struct HueEntry {
    double yHigh;
    float yLow;
    Formula formula;
    std::uint8_t high;
    std::uint8_t low;
};
static_assert(sizeof(HueEntry) == 16);

// By Formula; a Plain pixel's value is worked out but not used.
constexpr double kSlopeFactor[3] = {kInv60, 1.0, 0.0};

// Keys are laid out with shifts, not packed: half of each table is never
// used, and pages nobody touches cost nothing, while shifts keep the key
// step free of multiplications so that it runs on vectors.
constexpr int kMaxRows = 256;
constexpr std::size_t kPairCount = 256 * 256;
constexpr std::size_t kHueBlocks = 3 * 256;   // sector and delta
constexpr std::size_t kHueCount = kHueBlocks * 512;

[[nodiscard]] constexpr std::size_t pairIndex(unsigned maxChannel, unsigned minChannel) noexcept
{
    return maxChannel * 256 + minChannel;
}

[[nodiscard]] constexpr std::size_t hueBlock(unsigned sector, unsigned delta) noexcept
{
    return sector * 256 + delta;
}

[[nodiscard]] constexpr std::size_t hueIndex(unsigned sector, unsigned delta, int numerator) noexcept
{
    return hueBlock(sector, delta) * 512 + static_cast<std::size_t>(numerator + 256);
}

// Channel bits to the bytes they stand for in a BGRX pixel.
constexpr std::array<std::uint32_t, 8> kChannelMask = [] {
    std::array<std::uint32_t, 8> m{};
    for (unsigned bits = 0; bits < 8; ++bits)
        for (unsigned c = 0; c < 3; ++c)
            if (bits & (1u << c))
                m[bits] |= 0xFFu << (8 * c);
    return m;
}();

enum class Role : std::uint8_t { Rising, High, Falling, Low };

[[nodiscard]] Role roleOf(double t) noexcept
{
    // The intervals of HueToChannel.
    if (t < 60)
        return Role::Rising;
    if (t < 180)
        return Role::High;
    if (t < 240)
        return Role::Falling;
    return Role::Low;
}

class Tables {
public:
    void prepare(const HSLAdjustment& a) noexcept
    {
        if (!m_pairsFor || !sameBits(m_pairsFor->satAdd, a.satAdd) || !sameBits(m_pairsFor->ligAdd, a.ligAdd)) {
            m_pairRowReady.fill(false);
        }
        if (!m_pairsFor || !sameBits(m_pairsFor->hueShift, a.hueShift))
            m_hueBlockReady.fill(false);
        m_adjustment = a;
        m_pairsFor = a;
    }

    // Fills what the keys of a batch need and is not there yet.
    void need(std::uint32_t pairKey, std::uint32_t hueKey) noexcept
    {
        if (!m_pairRowReady[pairKey >> 8]) [[unlikely]]
            fillPairRow(pairKey >> 8);
        if (!m_hueBlockReady[hueKey >> 9]) [[unlikely]]
            fillHueBlock((hueKey >> 9) / 256, (hueKey >> 9) % 256);
    }

    [[nodiscard]] const PairEntry* pairs() const noexcept { return m_pairs.data(); }
    [[nodiscard]] const PairBytes* pairBytes() const noexcept { return m_pairBytes.data(); }
    [[nodiscard]] const HueEntry* hues() const noexcept { return m_hues.data(); }

private:
    static bool sameBits(double x, double y) noexcept { return std::memcmp(&x, &y, sizeof x) == 0; }

    void fillPairRow(unsigned maxChannel) noexcept
    {
        const auto top = static_cast<std::uint8_t>(maxChannel);
        for (unsigned minChannel = 0; minChannel <= maxChannel; ++minChannel) {
            const auto bottom = static_cast<std::uint8_t>(minChannel);
            const HSLColor c = RGBToHSL(top, bottom, bottom);
            const double sat = OffsetClamped(c.sat, m_adjustment.satAdd);
            const double lig = OffsetClamped(c.lig, m_adjustment.ligAdd);
            PairEntry& e = m_pairs[pairIndex(maxChannel, minChannel)];
            if (sat == 0) {
                e = {lig, 0};
                m_pairBytes[pairIndex(maxChannel, minChannel)] = {channelByte(lig), channelByte(lig)};
            } else {
                const ChannelBounds b = MakeChannelBounds(sat, lig);
                e = {b.m1, b.dm};
                m_pairBytes[pairIndex(maxChannel, minChannel)] = {channelByte(b.m1), channelByte(b.m2)};
            }
        }
        m_pairRowReady[maxChannel] = true;
    }

    // Every hue key of one sector and delta, from a colour that has it.
    void fillHueBlock(unsigned sector, unsigned delta) noexcept
    {
        const int d = static_cast<int>(delta);
        for (int numerator = -d; numerator <= d; ++numerator) {
            const auto plus = static_cast<std::uint8_t>(numerator > 0 ? numerator : 0);
            const auto minus = static_cast<std::uint8_t>(numerator < 0 ? -numerator : 0);
            const auto top = static_cast<std::uint8_t>(delta);
            std::uint8_t r = 0, g = 0, b = 0;
            if (sector == 0) {
                r = top; g = plus; b = minus;        // numerator green - blue
            } else if (sector == 1) {
                g = top; b = plus; r = minus;        // blue - red
            } else {
                b = top; r = plus; g = minus;        // red - green
            }
            const double hue = ShiftHue(RGBToHSL(r, g, b).hue, m_adjustment.hueShift);
            m_hues[hueIndex(sector, delta, numerator)] = entryFor(MakeHuePositions(hue));
        }
        m_hueBlockReady[hueBlock(sector, delta)] = true;
    }

    static HueEntry entryFor(const HuePositions& p) noexcept
    {
        const double t[3] = {p.blue, p.green, p.red};
        HueEntry e{};
        int formulas = 0;
        for (unsigned c = 0; c < 3; ++c) {
            switch (roleOf(t[c])) {
            case Role::High:
                e.high = static_cast<std::uint8_t>(e.high | (1u << c));
                break;
            case Role::Low:
                e.low = static_cast<std::uint8_t>(e.low | (1u << c));
                break;
            case Role::Rising:
                ++formulas;
                e.yHigh = t[c];
                e.yLow = 0;
                e.formula = Formula::Rising;
                break;
            case Role::Falling: {
                ++formulas;
                const Ext y = 4.0L - (Ext{t[c]} * kInv60);
                e.yHigh = store(y);
                e.yLow = static_cast<float>(y - e.yHigh);
                e.formula = Formula::Falling;
                if (Ext{e.yHigh} + e.yLow != y)
                    ++formulas;   // cannot happen: y - yHigh has at most 9 bits
                break;
            }
            }
        }
        // Where roundings put two channels, or none, on a slope (a handful of
        // hues at the interval ends), the pixel takes the plain road.
        if (formulas != 1)
            e.formula = Formula::Plain;
        return e;
    }

    HSLAdjustment m_adjustment;
    std::optional<HSLAdjustment> m_pairsFor;
    std::array<bool, kMaxRows> m_pairRowReady{};
    std::array<bool, kHueBlocks> m_hueBlockReady{};
    std::array<PairEntry, kPairCount> m_pairs;
    std::array<PairBytes, kPairCount> m_pairBytes;
    std::array<HueEntry, kHueCount> m_hues;
};

// One set per thread: the tool has one, the tests sweep on several.
Tables* threadTables() noexcept
{
    thread_local std::unique_ptr<Tables> tables;
    if (!tables)
        tables.reset(new (std::nothrow) Tables);
    return tables.get();
}

// Pixels go through in batches, one short loop per step, so that no step
// waits on the one before it for the same pixel: the extended products of a
// whole batch overlap, and their doubles are truncated after the batch.
constexpr std::size_t kBatch = 256;

// RGBToHSL's choice of largest channel, red before green before blue, with
// masks rather than branches: which channel is largest follows a photo's noise.
inline void keysOf(std::uint32_t pixel, std::uint32_t& pairKey, std::uint32_t& hueKey) noexcept
{
    const int b = static_cast<int>(pixel & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              r = static_cast<int>((pixel >> 16) & 0xFF);
    const int greenTop = -static_cast<int>(g > r);   // all ones or none
    const int top1 = r ^ ((r ^ g) & greenTop);
    int numerator = (g - b) ^ (((g - b) ^ (b - r)) & greenTop);
    int sector = 1 & greenTop;
    const int blueTop = -static_cast<int>(b > top1);
    const int top = top1 ^ ((top1 ^ b) & blueTop);
    numerator ^= (numerator ^ (r - g)) & blueTop;
    sector ^= (sector ^ 2) & blueTop;
    const int low1 = g < r ? g : r;
    const int bottom = b < low1 ? b : low1;
    int delta = top - bottom;
    // A grey has hue 0, the hue of the key (red, delta 1, numerator 0) too.
    const int grey = -static_cast<int>(delta == 0);
    delta |= 1 & grey;
    numerator &= ~grey;
    pairKey = static_cast<std::uint32_t>((top << 8) + bottom);
    hueKey = static_cast<std::uint32_t>((((sector << 8) + delta) << 9) + numerator + 256);
}

}   // namespace

void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    Tables* tables = threadTables();
    if (tables == nullptr) {
        AdjustPixelsHSLPlain(bgrx, adjustment);
        return;
    }
    tables->prepare(adjustment);
    const PairEntry* pairs = tables->pairs();
    const PairBytes* pairBytes = tables->pairBytes();
    const HueEntry* hues = tables->hues();

    std::uint32_t pairKeys[kBatch], hueKeys[kBatch];
    double values[kBatch];
    const std::size_t pixels = bgrx.size() / 4;
    for (std::size_t first = 0; first < pixels; first += kBatch) {
        const std::size_t count = pixels - first < kBatch ? pixels - first : kBatch;
        std::uint8_t* base = bgrx.data() + 4 * first;

        for (std::size_t j = 0; j < count; ++j) {
            std::uint32_t pixel;
            std::memcpy(&pixel, base + 4 * j, 4);
            keysOf(pixel, pairKeys[j], hueKeys[j]);
        }
        for (std::size_t j = 0; j < count; ++j)
            tables->need(pairKeys[j], hueKeys[j]);

        for (std::size_t j = 0; j < count; ++j) {
            const PairEntry& p = pairs[pairKeys[j]];
            const HueEntry& h = hues[hueKeys[j]];
            const Ext y = Ext{h.yHigh} + h.yLow;
            values[j] = store(((Ext{p.dm} * y) * kSlopeFactor[static_cast<unsigned>(h.formula)]) + p.m1);
        }

        for (std::size_t j = 0; j < count; ++j) {
            std::uint8_t* px = base + 4 * j;
            const HueEntry& h = hues[hueKeys[j]];
            if (h.formula == Formula::Plain) [[unlikely]] {
                const RGBBytes out = AdjustPixelHSL(px[2], px[1], px[0], adjustment);
                px[0] = out.blue;
                px[1] = out.green;
                px[2] = out.red;
                continue;
            }
            const PairBytes bytes = pairBytes[pairKeys[j]];
            const std::uint32_t high = bytes.high * 0x010101u;
            const std::uint32_t low = bytes.low * 0x010101u;
            const std::uint32_t middle = channelByte(values[j]) * 0x010101u;
            const std::uint32_t highMask = kChannelMask[h.high], lowMask = kChannelMask[h.low];
            const std::uint32_t rgb = (high & highMask) | (low & lowMask) | (middle & ~(highMask | lowMask));
            px[0] = static_cast<std::uint8_t>(rgb);
            px[1] = static_cast<std::uint8_t>(rgb >> 8);
            px[2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
}

}   // namespace filter

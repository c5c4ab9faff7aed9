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
    double m1 = 0;
    double dm = 0;
};

enum class Formula : std::uint8_t { Rising, Falling, Plain };

// One hue key: the position of the channel that takes a formula, and which
// channels (bit 0 blue, 1 green, 2 red) are m2 and which m1.
struct HueEntry {
    double t = 0;
    Formula formula = Formula::Plain;
    std::uint8_t high = 0;
    std::uint8_t low = 0;
};

constexpr int kMaxRows = 256;
constexpr std::size_t kPairCount = 256 * 257 / 2;
constexpr std::size_t kHueKeysPerSector = 65535;   // deltas 1..255, numerators -delta..delta
constexpr std::size_t kHueCount = 3 * kHueKeysPerSector;

[[nodiscard]] constexpr std::size_t pairIndex(unsigned maxChannel, unsigned minChannel) noexcept
{
    return maxChannel * (maxChannel + 1) / 2 + minChannel;
}

[[nodiscard]] constexpr std::size_t hueIndex(unsigned sector, unsigned delta, int numerator) noexcept
{
    return sector * kHueKeysPerSector + (delta * delta - 1) + static_cast<std::size_t>(numerator + static_cast<int>(delta));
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

    [[nodiscard]] const PairEntry& pair(unsigned maxChannel, unsigned minChannel) noexcept
    {
        if (!m_pairRowReady[maxChannel]) [[unlikely]]
            fillPairRow(maxChannel);
        return m_pairs[pairIndex(maxChannel, minChannel)];
    }

    [[nodiscard]] const HueEntry& hue(unsigned sector, unsigned delta, int numerator) noexcept
    {
        if (!m_hueBlockReady[sector * 256 + delta]) [[unlikely]]
            fillHueBlock(sector, delta);
        return m_hues[hueIndex(sector, delta, numerator)];
    }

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
            } else {
                const ChannelBounds b = MakeChannelBounds(sat, lig);
                e = {b.m1, b.dm};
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
        m_hueBlockReady[sector * 256 + delta] = true;
    }

    static HueEntry entryFor(const HuePositions& p) noexcept
    {
        const double t[3] = {p.blue, p.green, p.red};
        HueEntry e;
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
                e.t = t[c];
                e.formula = Formula::Rising;
                break;
            case Role::Falling:
                ++formulas;
                e.t = t[c];
                e.formula = Formula::Falling;
                break;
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
    std::array<bool, 3 * 256> m_hueBlockReady{};
    std::array<PairEntry, kPairCount> m_pairs;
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

}   // namespace

void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    Tables* tables = threadTables();
    if (tables == nullptr) {
        AdjustPixelsHSLPlain(bgrx, adjustment);
        return;
    }
    tables->prepare(adjustment);

    for (std::size_t i = 0; i + 4 <= bgrx.size(); i += 4) {
        std::uint8_t* px = bgrx.data() + i;
        const unsigned blue = px[0], green = px[1], red = px[2];

        // RGBToHSL's choice of largest channel, red before green before blue.
        unsigned top = red, sector = 0;
        int numerator = static_cast<int>(green) - static_cast<int>(blue);
        if (green > top) {
            top = green;
            sector = 1;
            numerator = static_cast<int>(blue) - static_cast<int>(red);
        }
        if (blue > top) {
            top = blue;
            sector = 2;
            numerator = static_cast<int>(red) - static_cast<int>(green);
        }
        unsigned bottom = red < green ? red : green;
        bottom = blue < bottom ? blue : bottom;
        unsigned delta = top - bottom;
        if (delta == 0) {
            delta = 1;   // a grey has hue 0, the hue of this key too
            numerator = 0;
        }

        const PairEntry& p = tables->pair(top, bottom);
        const HueEntry& h = tables->hue(sector, delta, numerator);
        if (h.formula == Formula::Plain) [[unlikely]] {
            const RGBBytes out = AdjustPixelHSL(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                                static_cast<std::uint8_t>(blue), adjustment);
            px[0] = out.blue;
            px[1] = out.green;
            px[2] = out.red;
            continue;
        }
        // HueToChannel's two slopes, grouped as there.
        const double value = h.formula == Formula::Rising
                                 ? store(((Ext{p.dm} * h.t) * kInv60) + p.m1)
                                 : store(((4.0L - (Ext{h.t} * kInv60)) * p.dm) + p.m1);
        // m1 + dm is m2 exactly: neither carries a rounding error.
        const std::uint32_t high = channelByte(p.m1 + p.dm) * 0x010101u;
        const std::uint32_t low = channelByte(p.m1) * 0x010101u;
        const std::uint32_t middle = channelByte(value) * 0x010101u;
        const std::uint32_t highMask = kChannelMask[h.high], lowMask = kChannelMask[h.low];
        const std::uint32_t rgb = (high & highMask) | (low & lowMask) | (middle & 0xFFFFFFu & ~(highMask | lowMask));
        px[0] = static_cast<std::uint8_t>(rgb);
        px[1] = static_cast<std::uint8_t>(rgb >> 8);
        px[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
}

}   // namespace filter

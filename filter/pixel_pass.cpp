// SPDX-License-Identifier: MIT
// The filter over a run of pixels, fast and byte for byte the plain result.
//
// Most of a pixel's work depends on fewer inputs than the pixel. RGBToHSL's
// saturation and lightness, and so the adjusted bounds m1, m2 and dm, depend
// only on the largest and smallest channel: the pair table. Its hue, the
// shifted hue and each channel's position depend only on (largest channel,
// hue numerator, delta): the hue table, which also records which channel
// takes a slope of HueToChannel and which ones are simply m2 or m1. Both
// tables are filled by the plain functions themselves, an entry at a time
// when a pixel first needs it, and are kept for the next pass while their
// amounts stay the same (a slider moves one amount at a time). What is left
// for each pixel is that one slope, in the same extended arithmetic as
// HueToChannel.
#include "pixel_pass.h"

#include "extended.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <limits>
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

// Bounds of one (largest, smallest) pair after the offsets, and m2 and m1 as
// bytes. A grey result is m1 = m2 = lig with
// dm = 0, which either slope turns into lig exactly.
// The bytes come repeated into each channel, ready for the layout's masks:
// m2's in the low word, with kFilled once the entry is made, and m1's in the
// high word, whose top byte is all ones to let the layout's flags through.
// One word of both, because loads are what a pixel's step is short of.
struct PairEntry {
    double m1;
    double dm;
    std::uint64_t bytes;
};
static_assert(sizeof(PairEntry) == 24);

enum class Formula : std::uint8_t { Rising, Falling, Plain };

// Both slopes of HueToChannel take one shape, ((dm x y) x z) + m1, with the
// same roundings:
//   rising   y = t,                 z = inv60;
//   falling  y = 4 - (t x inv60),   z = 1, which multiplies exactly.
// One shape means no branch on which slope; such branches follow the noise
// of a photo and are mispredicted half the time.
//
// A hue key holds y, an extended value of up to 62 bits, as a double and a
// float whose extended sum gives it back exactly, and its layout: which
// channels are m2, which m1, which slope the remaining one takes.
struct HueEntry {
    double yHigh;
    float yLow;
    std::uint16_t layoutOffset;   // of its Layout in kLayouts, in bytes; 0 until the entry is made
    std::uint8_t unused[2];
};
static_assert(sizeof(HueEntry) == 16);

// Masks over the red, green and blue bytes of a BGRX pixel, m2's in the low
// word and m1's in the high one. The high word's top byte holds the shift
// that puts the slope's byte in its place, or kPlainRoad: the pixel takes the
// plain road.
struct Layout {
    double z;
    std::uint64_t masks;
};
static_assert(sizeof(Layout) == 16);

// Flags above every shift, so that one OR over a batch tells whether any
// pixel needs them; a shift reads only the low five bits of the top byte.
constexpr std::uint32_t kPlainRoad = 0x80u << 24;
constexpr std::uint32_t kFilled = 0x40u << 24;      // in a made pair entry
constexpr std::uint32_t kHueMissing = 0x20u << 24;  // the layout of an empty hue entry
constexpr std::uint32_t kShiftBits = 0x1F;

// Layout numbers: formula, then 3 bits of channels that are m2, then 3 that are m1.
[[nodiscard]] constexpr std::uint8_t layoutNumber(Formula f, unsigned high, unsigned low) noexcept
{
    return static_cast<std::uint8_t>(static_cast<unsigned>(f) | high << 2 | low << 5);
}

[[nodiscard]] constexpr std::uint32_t channelMask(unsigned bits) noexcept
{
    return (bits & 1 ? 0xFFu : 0) | (bits & 2 ? 0xFF00u : 0) | (bits & 4 ? 0xFF0000u : 0);
}

constexpr std::array<Layout, 256> kLayouts = [] {
    std::array<Layout, 256> all{};
    for (unsigned n = 0; n < 256; ++n) {
        const auto f = static_cast<Formula>(n & 3);
        Layout& l = all[n];
        l.z = f == Formula::Rising ? kInv60 : f == Formula::Falling ? 1.0 : 0.0;
        const std::uint32_t highMask = channelMask((n >> 2) & 7);
        const std::uint32_t lowMask = channelMask(n >> 5);
        const std::uint32_t slopeMask = 0xFFFFFFu & ~(highMask | lowMask);
        const std::uint32_t shift = slopeMask == 0xFFu ? 0 : slopeMask == 0xFF00u ? 8 : 16;
        // Number 0 puts all three channels on a slope, which no entry records.
        const std::uint32_t flags = n == 0 ? kHueMissing : f == Formula::Plain ? kPlainRoad : shift << 24;
        l.masks = std::uint64_t{lowMask | flags} << 32 | (highMask | kFilled);
    }
    return all;
}();

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

// Keys are laid out with shifts, not packed: half of each table is never
// used, and pages nobody touches cost nothing, while shifts keep the key
// step free of multiplications so that it runs on vectors.
constexpr std::size_t kPairCount = 256 * 256;
constexpr std::size_t kHueCount = 3 * 256 * 512;   // sector, delta, numerator

// Which row of HueToChannel's table a position falls in: 0 rising, 1 m2,
// 2 falling, 3 m1. Counted rather than branched on, since the rows of
// neighbouring keys follow no pattern a branch predictor could learn.
[[nodiscard]] unsigned rowOf(double t) noexcept
{
    return unsigned{t >= 60} + unsigned{t >= 180} + unsigned{t >= 240};
}

[[nodiscard]] HueEntry hueEntryFor(const HuePositions& p) noexcept
{
    const double t[3] = {p.blue, p.green, p.red};
    unsigned high = 0, low = 0, slopes = 0;
    double slopeT = 0;
    unsigned slopeRow = 0;
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned row = rowOf(t[c]);
        high |= unsigned{row == 1} << c;
        low |= unsigned{row == 3} << c;
        const bool onSlope = row == 0 || row == 2;
        slopes += onSlope;
        slopeT = onSlope ? t[c] : slopeT;
        slopeRow = onSlope ? row : slopeRow;
    }
    HueEntry e{};
    const Ext falling = 4.0L - (Ext{slopeT} * kInv60);
    const bool rising = slopeRow == 0;
    e.yHigh = rising ? slopeT : store(falling);
    e.yLow = rising ? 0.0f : static_cast<float>(falling - e.yHigh);
    // Where roundings put two channels, or none, on a slope (a handful of
    // hues at the ends of the intervals), the pixel takes the plain road.
    // The falling y always splits exactly: y - yHigh has at most 9 bits.
    const bool plain = slopes != 1 || Ext{e.yHigh} + e.yLow != (rising ? Ext{slopeT} : falling);
    const Formula formula = plain ? Formula::Plain : rising ? Formula::Rising : Formula::Falling;
    e.layoutOffset = static_cast<std::uint16_t>(layoutNumber(formula, high, low) * sizeof(Layout));
    return e;
}

// What RGBToHSL gives, which no amount changes: kept for as long as the thread.
struct PairBase {
    double sat;
    double lig;
};

template <class T>
struct FreeDeleter {
    void operator()(T* p) const noexcept { std::free(p); }
};
template <class T>
using Block = std::unique_ptr<T[], FreeDeleter<T>>;

// calloc: pages that no key reaches are never touched, and a zero entry is
// an empty one.
template <class T>
Block<T> zeroedBlock(std::size_t count) noexcept
{
    return Block<T>(static_cast<T*>(std::calloc(count, sizeof(T))));
}

template <class T>
Block<T> unknownBlock(std::size_t count) noexcept
{
    Block<T> b(static_cast<T*>(std::malloc(count * sizeof(T))));
    if (b)
        std::fill_n(reinterpret_cast<double*>(b.get()), count * sizeof(T) / sizeof(double), kUnknown);
    return b;
}

class Tables {
public:
    [[nodiscard]] bool allocated() const noexcept
    {
        return m_pairs && m_hues && m_pairBase && m_hueBase && m_pairsMade && m_huesMade;
    }

    // Entries made for other amounts are emptied, by the list of those made,
    // and made again one at a time as pixels need them: a small picture pays
    // only for the keys it has.
    void prepare(const HSLAdjustment& a) noexcept
    {
        if (!m_for || !sameBits(m_for->satAdd, a.satAdd) || !sameBits(m_for->ligAdd, a.ligAdd)) {
            for (std::size_t i = 0; i < m_pairsMadeCount; ++i)
                m_pairs[m_pairsMade[i]] = {};
            m_pairsMadeCount = 0;
        }
        if (!m_for || !sameBits(m_for->hueShift, a.hueShift)) {
            for (std::size_t i = 0; i < m_huesMadeCount; ++i)
                m_hues[m_huesMade[i]] = {};
            m_huesMadeCount = 0;
        }
        m_for = a;
    }

    // Makes the entries of one pixel's keys.
    void need(std::uint32_t pair, std::uint32_t hue) noexcept
    {
        PairEntry& p = m_pairs[pair];
        if (!(p.bytes & kFilled)) {
            fillPair(pair, p);
            m_pairsMade[m_pairsMadeCount++] = pair;
        }
        HueEntry& h = m_hues[hue];
        if (h.layoutOffset == 0) {
            fillHue(hue, h);
            m_huesMade[m_huesMadeCount++] = hue;
        }
    }

    [[nodiscard]] const PairEntry* pairs() const noexcept { return m_pairs.get(); }
    [[nodiscard]] const HueEntry* hues() const noexcept { return m_hues.get(); }

private:
    static bool sameBits(double x, double y) noexcept { return std::memcmp(&x, &y, sizeof x) == 0; }

    void fillPair(std::uint32_t key, PairEntry& e) noexcept
    {
        PairBase& base = m_pairBase[key];
        if (base.sat != base.sat) {
            const auto top = static_cast<std::uint8_t>(key >> 8), bottom = static_cast<std::uint8_t>(key);
            const HSLColor c = RGBToHSL(top, bottom, bottom);
            base = {c.sat, c.lig};
        }
        const double sat = OffsetClamped(base.sat, m_for->satAdd);
        const double lig = OffsetClamped(base.lig, m_for->ligAdd);
        ChannelBounds b{lig, lig, 0};
        if (sat != 0)
            b = MakeChannelBounds(sat, lig);
        const std::uint32_t high = channelByte(b.m2) * 0x010101u | kFilled;
        const std::uint32_t low = channelByte(b.m1) * 0x010101u | 0xFF000000u;
        e = {b.m1, b.dm, std::uint64_t{low} << 32 | high};
    }

    void fillHue(std::uint32_t key, HueEntry& e) noexcept
    {
        double& hue = m_hueBase[key];
        if (hue != hue) {
            // A colour with this key: largest channel, delta and numerator.
            const unsigned sector = (key >> 9) / 256;
            const auto top = static_cast<std::uint8_t>((key >> 9) % 256);
            const int numerator = static_cast<int>(key & 511) - 256;
            const auto plus = static_cast<std::uint8_t>(numerator > 0 ? numerator : 0);
            const auto minus = static_cast<std::uint8_t>(numerator < 0 ? -numerator : 0);
            if (sector == 0)
                hue = RGBToHSL(top, plus, minus).hue;   // numerator green - blue
            else if (sector == 1)
                hue = RGBToHSL(minus, top, plus).hue;   // blue - red
            else
                hue = RGBToHSL(plus, minus, top).hue;   // red - green
        }
        e = hueEntryFor(MakeHuePositions(ShiftHue(hue, m_for->hueShift)));
    }

    std::optional<HSLAdjustment> m_for;
    Block<PairEntry> m_pairs = zeroedBlock<PairEntry>(kPairCount);
    Block<HueEntry> m_hues = zeroedBlock<HueEntry>(kHueCount);
    Block<PairBase> m_pairBase = unknownBlock<PairBase>(kPairCount);
    Block<double> m_hueBase = unknownBlock<double>(kHueCount);
    // Each key is made at most once between emptyings, so these never overflow.
    Block<std::uint32_t> m_pairsMade = zeroedBlock<std::uint32_t>(kPairCount);
    Block<std::uint32_t> m_huesMade = zeroedBlock<std::uint32_t>(kHueCount);
    std::size_t m_pairsMadeCount = 0;
    std::size_t m_huesMadeCount = 0;
};

// One set per thread: the tool has one, the tests sweep on several.
Tables* threadTables() noexcept
{
    thread_local std::unique_ptr<Tables> tables;
    if (!tables) {
        tables.reset(new (std::nothrow) Tables);
        if (tables && !tables->allocated())
            tables.reset();
    }
    return tables.get();
}

// RGBToHSL's choice of largest channel, red before green before blue, with
// masks rather than branches: which channel is largest follows a photo's noise.
inline void keysOf(std::uint32_t pixel, std::uint32_t& pair, std::uint32_t& hue) noexcept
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
    pair = static_cast<std::uint32_t>(top << 8 | bottom);
    hue = static_cast<std::uint32_t>(((sector << 8 | delta) << 9) + numerator + 256);
}

// An entry by its offset in bytes: the keys come as offsets, which saves
// scaling them pixel by pixel.
template <class T>
[[nodiscard]] inline const T& at(const T* table, std::uint32_t offset) noexcept
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(table) + offset);
}

// The same keys, as offsets, for eight pixels at once, in 16-bit lanes: SSE2
// has the maximum and minimum of those, not of 32-bit ones. The hue key's low
// half is numerator + 256 and the delta's low 7 bits; its high half the sector
// and the delta's top bit, so that the two halves side by side make the key.
inline void keysOf8(const std::uint8_t* px, std::uint32_t* pair, std::uint32_t* hue) noexcept
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16));
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i b = _mm_packs_epi32(_mm_and_si128(first, byteMask), _mm_and_si128(second, byteMask));
    const __m128i g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 8), byteMask),
                                      _mm_and_si128(_mm_srli_epi32(second, 8), byteMask));
    const __m128i r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, 16), byteMask),
                                      _mm_and_si128(_mm_srli_epi32(second, 16), byteMask));
    // Strictly greater, as in keysOf: red before green before blue.
    const __m128i greenTop = _mm_cmpgt_epi16(g, r);
    const __m128i top1 = _mm_max_epi16(r, g);
    const __m128i blueTop = _mm_cmpgt_epi16(b, top1);
    const __m128i top = _mm_max_epi16(top1, b);
    const __m128i bottom = _mm_min_epi16(_mm_min_epi16(r, g), b);
    // A grey has numerator 0 already; its delta becomes 1, as in keysOf.
    const __m128i delta = _mm_max_epi16(_mm_sub_epi16(top, bottom), _mm_set1_epi16(1));
    __m128i numerator = _mm_sub_epi16(g, b);
    const auto choose = [](__m128i kept, __m128i other, __m128i mask) {
        return _mm_xor_si128(kept, _mm_and_si128(_mm_xor_si128(kept, other), mask));
    };
    numerator = choose(numerator, _mm_sub_epi16(b, r), greenTop);
    numerator = choose(numerator, _mm_sub_epi16(r, g), blueTop);
    const __m128i low = _mm_add_epi16(_mm_add_epi16(numerator, _mm_set1_epi16(256)),
                                      _mm_slli_epi16(_mm_and_si128(delta, _mm_set1_epi16(127)), 9));
    const __m128i greenSector = _mm_andnot_si128(blueTop, _mm_and_si128(greenTop, _mm_set1_epi16(2)));
    const __m128i sector2 = _mm_or_si128(greenSector, _mm_and_si128(blueTop, _mm_set1_epi16(4)));
    const __m128i high = _mm_or_si128(sector2, _mm_srli_epi16(delta, 7));
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(top, 8), bottom);
    const __m128i zero = _mm_setzero_si128();
    static_assert(sizeof(PairEntry) == 24 && sizeof(HueEntry) == 16);
    const auto times24 = [](__m128i key) {
        return _mm_add_epi32(_mm_slli_epi32(key, 4), _mm_slli_epi32(key, 3));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pair), times24(_mm_unpacklo_epi16(pairs, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pair + 4), times24(_mm_unpackhi_epi16(pairs, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hue), _mm_slli_epi32(_mm_unpacklo_epi16(low, high), 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hue + 4), _mm_slli_epi32(_mm_unpackhi_epi16(low, high), 4));
}

// Pixels go through in batches, one short loop per step, so that no step
// waits on the one before it for the same pixel: the extended products of a
// whole batch overlap, and their doubles are truncated after the batch.
constexpr std::size_t kBatch = 64;

}   // namespace

void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    Tables* tables = threadTables();
    if (tables == nullptr) {
        AdjustPixelsHSLPlain(bgrx, adjustment);
        return;
    }
    tables->prepare(adjustment);
    const PairEntry* const pairs = tables->pairs();
    const HueEntry* const hues = tables->hues();

    std::uint32_t pairKeys[kBatch], hueKeys[kBatch];   // as offsets into their tables
    double values[kBatch];
    std::uint32_t fixed[kBatch];   // m2 and m1 bytes in place, the slope's shift on top
    const std::size_t pixels = bgrx.size() / 4;
    for (std::size_t first = 0; first < pixels; first += kBatch) {
        const std::size_t count = pixels - first < kBatch ? pixels - first : kBatch;
        std::uint8_t* base = bgrx.data() + 4 * first;

        std::size_t keyed = 0;
        for (; keyed + 8 <= count; keyed += 8)
            keysOf8(base + 4 * keyed, pairKeys + keyed, hueKeys + keyed);
        for (std::size_t j = keyed; j < count; ++j) {
            std::uint32_t pixel;
            std::memcpy(&pixel, base + 4 * j, 4);
            keysOf(pixel, pairKeys[j], hueKeys[j]);
            pairKeys[j] *= sizeof(PairEntry);
            hueKeys[j] *= sizeof(HueEntry);
        }

        // The slope in extended precision, and the bytes that are m2 or m1.
        // An empty entry shows in the flags; the batch then runs again once
        // its entries are made, which after the first pass over a picture's
        // colours is rare.
        std::uint32_t flags;
        for (;;) {
            flags = 0;
            for (std::size_t j = 0; j < count; ++j) {
                const PairEntry& p = at<PairEntry>(pairs, pairKeys[j]);
                const HueEntry& h = at<HueEntry>(hues, hueKeys[j]);
                const Layout& l = at<Layout>(kLayouts.data(), h.layoutOffset);
                const Ext y = Ext{h.yHigh} + h.yLow;
                values[j] = store(((Ext{p.dm} * y) * l.z) + p.m1);
                const std::uint64_t both = p.bytes & l.masks;
                fixed[j] = static_cast<std::uint32_t>(both) | static_cast<std::uint32_t>(both >> 32);
                flags |= fixed[j] ^ kFilled;
            }
            if (!(flags & (kFilled | kHueMissing))) [[likely]]
                break;
            for (std::size_t j = 0; j < count; ++j)
                tables->need(pairKeys[j] / std::uint32_t{sizeof(PairEntry)},
                             hueKeys[j] / std::uint32_t{sizeof(HueEntry)});
        }

        if (flags & kPlainRoad) [[unlikely]] {
            for (std::size_t j = 0; j < count; ++j) {
                if (!(fixed[j] & kPlainRoad))
                    continue;
                const std::uint8_t* px = base + 4 * j;
                const RGBBytes out = AdjustPixelHSL(px[2], px[1], px[0], adjustment);
                // Its slope byte lands beyond the pixel's three bytes.
                fixed[j] = std::uint32_t{out.blue} | std::uint32_t{out.green} << 8 |
                           std::uint32_t{out.red} << 16 | 24u << 24;
            }
        }

        for (std::size_t j = 0; j < count; ++j) {
            const std::uint32_t f = fixed[j];
            const std::uint32_t rgb = f | static_cast<std::uint32_t>(channelByte(values[j]))
                                                << ((f >> 24) & kShiftBits);
            // Byte 3 is never written.
            std::uint8_t* px = base + 4 * j;
            const auto blueGreen = static_cast<std::uint16_t>(rgb);
            std::memcpy(px, &blueGreen, 2);
            px[2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
}

}   // namespace filter

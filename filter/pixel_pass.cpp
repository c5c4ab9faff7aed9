// SPDX-License-Identifier: MIT
// The filter over a run of pixels, fast and byte for byte the plain result.
//
// Most of a pixel's work depends on fewer inputs than the pixel. RGBToHSL's
// saturation and lightness, and so the adjusted bounds m1, m2 and dm, depend
// only on the largest and smallest channel: the pair key. Its hue, the
// shifted hue and each channel's position depend only on (sector of the
// largest channel, delta, hue numerator): the hue key, whose entry also
// records which channel takes a slope of HueToChannel and which ones are
// simply m2 or m1. Both entries are made by the plain functions themselves
// and kept in PassTables. What is left for each pixel is that one slope.
//
// The slope is estimated in floats, four pixels at a time, with an error far
// below kUnsure; its byte is its integer part wherever the estimate is
// farther than that from an integer, since the exact slope then has the same
// integer part. The few others are worked out exactly, in the same extended
// arithmetic as HueToChannel.
//
// The pass goes through a run in batches, in three steps: keys, estimates
// written in place, exact slopes where an estimate is unsure. Where most
// estimates are unsure, batches skip the estimates (BatchRoad).
#include "pixel_pass.h"

#include "extended.h"

#include <algorithm>
#include <bit>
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

// ---- Entries ----------------------------------------------------------------

// In a made entry's m2 bytes and m2 mask, so that one AND of the two keeps
// it only when both entries of a pixel are made. All zeros is an empty entry.
constexpr std::uint32_t kMade = 0x80u << 24;
// In the slope mask of a hue entry whose pixels take the plain road.
constexpr std::uint32_t kPlainRoad = 0x80u << 24;
constexpr std::uint32_t kChannels = 0xFFFFFF;

// The same byte in each of the three channels.
[[nodiscard]] constexpr std::uint32_t everyChannel(std::uint8_t byte) noexcept
{
    return byte * 0x010101u;
}

// A pair entry as the estimate reads it: 16 bytes, one vector load. m1 and
// dm as floats, within half a unit in their last place (2^-17, as both are
// below 256); m2 and m1 as bytes, in every channel, ready for a hue's masks.
// Where dm is 0 (greys, and lightness clamped to 0 or 255) the exact slope is
// m1 itself, on any position: its estimate is then set to the middle of
// m1's byte, so that it is sure of that byte wherever the slope lies.
struct PairEstimate {
    float m1;
    float dm;
    std::uint32_t m2Bytes;   // with kMade
    std::uint32_t m1Bytes;

    [[nodiscard]] bool made() const noexcept { return m2Bytes & kMade; }
};
static_assert(sizeof(PairEstimate) == 16);

// The bounds of a (largest, smallest) pair after the offsets. A grey result
// is m1 = m2 = lig with dm = 0, which either slope turns into lig exactly.
struct PairExact {
    double m1;
    double dm;
};

struct PairEntry {
    PairEstimate estimate;
    PairExact exact;

    PairEntry() = default;
    explicit PairEntry(const ChannelBounds& b) noexcept
        : estimate{b.dm == 0 ? channelByte(b.m1) + 0.5f : static_cast<float>(b.m1), static_cast<float>(b.dm),
                   everyChannel(channelByte(b.m2)) | kMade, everyChannel(channelByte(b.m1))},
          exact{b.m1, b.dm}
    {
    }
};

// Both slopes of HueToChannel take one shape, ((dm x y) x z) + m1, with the
// same roundings:
//   rising   y = t,                 z = inv60;
//   falling  y = 4 - (t x inv60),   z = 1, which multiplies exactly.
// Plain: roundings put two channels, or none, on a slope (a handful of hues
// at the ends of the intervals); the pixel takes AdjustPixelHSL.
enum class Formula : std::uint8_t { Rising, Falling, Plain };

// A hue entry as the estimate reads it: 16 bytes, one vector load. w is y x z
// as a float, within 2^-25 of it (y x z lies in [0, 1]), or NaN on the
// plain road, so that its estimate is never sure. The masks pick the
// channels that are m2, m1 and the slope.
struct HueEstimate {
    float w;
    std::uint32_t m2Mask;   // with kMade
    std::uint32_t m1Mask;
    std::uint32_t slopeMask;   // with kPlainRoad on the plain road

    [[nodiscard]] bool made() const noexcept { return m2Mask & kMade; }
};
static_assert(sizeof(HueEstimate) == 16);

// y as a double and a float whose extended sum gives it back exactly (y has
// up to 62 bits; the falling one splits exactly, y - yHigh having at most 9).
class HueExact {
    static constexpr double kZ[3] = {kInv60, 1.0, 1.0};

public:
    HueExact() = default;
    // A y that does not split exactly would take the plain road.
    HueExact(Ext y, Formula formula, unsigned slopeChannel) noexcept
        : m_yHigh(store(y)), m_yLow(static_cast<float>(y - m_yHigh)),
          m_formula(this->y() == y ? formula : Formula::Plain), m_slopeChannel(static_cast<std::uint8_t>(slopeChannel))
    {
    }
    [[nodiscard]] Ext y() const noexcept { return Ext{m_yHigh} + m_yLow; }
    [[nodiscard]] double z() const noexcept { return kZ[static_cast<unsigned>(m_formula)]; }
    [[nodiscard]] bool plainRoad() const noexcept { return m_formula == Formula::Plain; }
    // The byte of a BGRX pixel that the slope goes to: 0 blue, 1 green, 2 red.
    [[nodiscard]] unsigned slopeChannel() const noexcept { return m_slopeChannel; }

private:
    double m_yHigh = 0;
    float m_yLow = 0;
    Formula m_formula = Formula::Plain;
    std::uint8_t m_slopeChannel = 0;
};

[[nodiscard]] constexpr std::uint32_t channelMask(unsigned bits) noexcept
{
    return (bits & 1 ? 0xFFu : 0) | (bits & 2 ? 0xFF00u : 0) | (bits & 4 ? 0xFF0000u : 0);
}

// Which row of HueToChannel's table a position falls in: 0 rising, 1 m2,
// 2 falling, 3 m1. Counted rather than branched on, since the rows of
// neighbouring keys follow no pattern a branch predictor could learn.
[[nodiscard]] unsigned rowOf(double t) noexcept
{
    return unsigned{t >= 60} + unsigned{t >= 180} + unsigned{t >= 240};
}

struct HueEntry {
    HueEstimate estimate;
    HueExact exact;

    HueEntry() = default;
    // The channel on a slope is found by its index rather than by branches:
    // it follows the hues of the keys, in no order a branch predictor could
    // learn.
    explicit HueEntry(const HuePositions& p) noexcept
    {
        // Blue, green, red; the fourth stands in where no channel is on a slope.
        const double t[4] = {p.blue, p.green, p.red, 0};
        unsigned high = 0, low = 0;
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned row = rowOf(t[c]);
            high |= unsigned{row == 1} << c;
            low |= unsigned{row == 3} << c;
        }
        const unsigned onSlope = 7 & ~(high | low);
        const unsigned slopeChannel = static_cast<unsigned>(std::countr_zero(onSlope | 8));
        const double slopeT = t[slopeChannel];
        const bool rising = slopeT < 60;
        const Ext y = rising ? Ext{slopeT} : 4.0L - (Ext{slopeT} * kInv60);
        // Where roundings put two channels, or none, on a slope.
        const bool plain = onSlope == 0 || (onSlope & (onSlope - 1)) != 0;
        exact = HueExact(y, plain ? Formula::Plain : rising ? Formula::Rising : Formula::Falling, slopeChannel);
        const float w = exact.plainRoad() ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(y * exact.z());
        const std::uint32_t m2 = channelMask(high), m1 = channelMask(low);
        estimate = {w, m2 | kMade, m1, (kChannels & ~(m2 | m1)) | (exact.plainRoad() ? kPlainRoad : 0)};
    }
};

// The three channels of a pixel: its m2 and m1 bytes where the hue puts them,
// and its slope's byte.
[[nodiscard]] inline std::uint32_t channelsOf(const PairEstimate& p, const HueEstimate& h, std::uint8_t slope) noexcept
{
    return ((p.m2Bytes & h.m2Mask) | (p.m1Bytes & h.m1Mask) | (everyChannel(slope) & h.slopeMask)) & kChannels;
}

// HueToChannel's slope for the pixel's one channel on a slope.
[[nodiscard]] inline double exactSlope(const PairExact& p, const HueExact& h) noexcept
{
    return store(((Ext{p.dm} * h.y()) * h.z()) + p.m1);
}

// ---- Keys -------------------------------------------------------------------

// Keys are packed, so that the entries a picture needs lie close together:
// a pair (largest, smallest), largest >= smallest, is key
// largest x (largest + 1) / 2 + smallest; a hue is key sector << 16 |
// (delta x (delta + 1) + numerator), the numerator running from -delta to
// delta, and the sector being RGBToHSL's choice of largest channel, red
// before green before blue. A grey has hue 0, the hue of the key (red,
// delta 1, numerator 0) too.
constexpr std::size_t kPairKeys = 256 * 257 / 2;
constexpr std::size_t kHueKeys = 3 << 16;

// The keys of eight pixels at once, in 16-bit lanes: SSE2 has the maximum,
// minimum and low product of those, not of 32-bit ones. No product exceeds
// 255 x 256 and no packed key 2^16 - 1, so the low 16 bits hold them.
void keysOf8(const std::uint8_t* px, std::uint32_t* pair, std::uint32_t* hue) noexcept
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16));
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const auto channel = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, shift), byteMask),
                               _mm_and_si128(_mm_srli_epi32(second, shift), byteMask));
    };
    const __m128i b = channel(0), g = channel(8), r = channel(16);
    const __m128i one = _mm_set1_epi16(1);
    // Strictly greater: red before green before blue.
    const __m128i greenTop = _mm_cmpgt_epi16(g, r);
    const __m128i top1 = _mm_max_epi16(r, g);
    const __m128i blueTop = _mm_cmpgt_epi16(b, top1);
    const __m128i top = _mm_max_epi16(top1, b);
    const __m128i bottom = _mm_min_epi16(_mm_min_epi16(r, g), b);
    // A grey has numerator 0 already; its delta becomes 1.
    const __m128i delta = _mm_max_epi16(_mm_sub_epi16(top, bottom), one);
    const auto choose = [](__m128i kept, __m128i other, __m128i mask) {
        return _mm_xor_si128(kept, _mm_and_si128(_mm_xor_si128(kept, other), mask));
    };
    __m128i numerator = _mm_sub_epi16(g, b);
    numerator = choose(numerator, _mm_sub_epi16(b, r), greenTop);
    numerator = choose(numerator, _mm_sub_epi16(r, g), blueTop);
    const __m128i hueLow = _mm_add_epi16(_mm_mullo_epi16(delta, _mm_add_epi16(delta, one)), numerator);
    const __m128i greenSector = _mm_andnot_si128(blueTop, _mm_and_si128(greenTop, one));
    const __m128i sector = _mm_or_si128(greenSector, _mm_and_si128(blueTop, _mm_set1_epi16(2)));
    const __m128i pairs =
        _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(top, _mm_add_epi16(top, one)), 1), bottom);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pair), _mm_unpacklo_epi16(pairs, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pair + 4), _mm_unpackhi_epi16(pairs, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hue), _mm_unpacklo_epi16(hueLow, sector));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hue + 4), _mm_unpackhi_epi16(hueLow, sector));
}

// Pixels go through in batches, one short loop per step, so that no step
// waits on the one before it for the same pixel.
constexpr std::size_t kBatch = 64;
static_assert(kBatch % 8 == 0 && kBatch <= 256, "keys come in eights; a pixel's place in its batch is a byte");

struct Batch {
    std::uint8_t* pixels;
    std::size_t count;   // 1 to kBatch; the keys run on to a multiple of 8
    std::uint32_t pairKeys[kBatch];
    std::uint32_t hueKeys[kBatch];
    // The pixels whose entries are made but whose estimate is unsure: only
    // their slope's byte is to be worked out again.
    std::uint8_t unsure[kBatch];
    std::size_t unsureCount;
    // The pixels whose entries are not made yet, or that take the plain
    // road, with their bytes as they were before the estimates were written
    // over them.
    std::uint8_t whole[kBatch];
    std::uint32_t wholeBytes[kBatch];
    std::size_t wholeCount;
};

// Every key through keysOf8: a tail of fewer than eight pixels is copied out
// and padded, so there is one definition of a key for all pixels.
void makeKeys(Batch& batch) noexcept
{
    std::size_t keyed = 0;
    for (; keyed + 8 <= batch.count; keyed += 8)
        keysOf8(batch.pixels + 4 * keyed, batch.pairKeys + keyed, batch.hueKeys + keyed);
    if (keyed < batch.count) {
        std::uint8_t tail[32] = {};
        std::memcpy(tail, batch.pixels + 4 * keyed, 4 * (batch.count - keyed));
        keysOf8(tail, batch.pairKeys + keyed, batch.hueKeys + keyed);
    }
}

// ---- The tables -------------------------------------------------------------

template <class T>
struct FreeDeleter {
    void operator()(T* p) const noexcept { std::free(p); }
};
template <class T>
using Block = std::unique_ptr<T[], FreeDeleter<T>>;

// calloc: a zero entry is an empty one, and pages no key reaches are never
// touched.
template <class T>
Block<T> zeroedBlock(std::size_t count) noexcept
{
    return Block<T>(static_cast<T*>(std::calloc(count, sizeof(T))));
}

// What RGBToHSL gives for a key, which no amount changes.
struct PairBase {
    double sat;
    double lig;
    friend bool operator==(const PairBase&, const PairBase&) = default;
    // Lightness first: the plain functions branch on it more.
    friend bool operator<(const PairBase& a, const PairBase& b) noexcept
    {
        return a.lig < b.lig || (a.lig == b.lig && a.sat < b.sat);
    }
};
using HueBase = double;

// Entries by key, each made from its key's base for the current amounts; an
// entry's estimate and exact parts share a cache line, since a pixel that
// needs the one has just read the other. Beside them the list of the keys
// made, with their bases: it is what an amount's change makes again, as the
// tool renders the same picture again, so the keys made for the last amounts
// are the keys the next pass needs.
template <class Entry, class Base>
class EntryTable {
public:
    explicit EntryTable(std::size_t keys) noexcept
        : m_entries(zeroedBlock<Entry>(keys)), m_made(zeroedBlock<Made>(keys))
    {
    }
    [[nodiscard]] bool allocated() const noexcept { return m_entries && m_made; }

    [[nodiscard]] const Entry* entries() const noexcept { return m_entries.get(); }
    [[nodiscard]] const Entry& operator[](std::uint32_t key) const noexcept { return m_entries[key]; }

    // Each key is made once until the list is emptied, so the list never overflows.
    template <class Make>
    void make(std::uint32_t key, const Base& base, Make entryOf) noexcept
    {
        put(key, entryOf(base));
        m_made[m_madeCount++] = {key, base};
    }

    // Every listed entry made again for new amounts, as long as that costs
    // no more than a pass over `pixels` would; past that, as after a larger
    // picture with more colours, the entries are emptied and made again as
    // pixels need them. Made in the order of their bases, each base once: the
    // plain functions then branch alike from one entry to the next, and many
    // keys share a hue.
    template <class Make>
    void remake(std::size_t pixels, Make entryOf) noexcept
    {
        if (m_madeCount > pixels) {
            for (std::size_t i = 0; i < m_madeCount; ++i)
                m_entries[m_made[i].key] = {};
            m_madeCount = m_sorted = 0;
            return;
        }
        if (m_sorted != m_madeCount) {
            std::sort(m_made.get(), m_made.get() + m_madeCount,
                      [](const Made& a, const Made& b) { return a.base < b.base; });
            m_sorted = m_madeCount;
        }
        for (std::size_t i = 0; i < m_madeCount;) {
            const Base& base = m_made[i].base;
            const Entry e = entryOf(base);
            do
                put(m_made[i++].key, e);
            while (i < m_madeCount && m_made[i].base == base);
        }
    }

private:
    void put(std::uint32_t key, const Entry& e) noexcept { m_entries[key] = e; }

    struct Made {
        std::uint32_t key;
        Base base;
    };
    Block<Entry> m_entries;
    Block<Made> m_made;
    std::size_t m_madeCount = 0;
    std::size_t m_sorted = 0;   // the list is in the order of the bases up to here
};

// An entry from its key's base, as AdjustPixelHSL goes on from RGBToHSL.
struct PairEntryOf {
    double satAdd, ligAdd;
    PairEntry operator()(const PairBase& base) const noexcept
    {
        const double sat = OffsetClamped(base.sat, satAdd);
        const double lig = OffsetClamped(base.lig, ligAdd);
        return sat != 0 ? PairEntry(MakeChannelBounds(sat, lig)) : PairEntry(ChannelBounds{lig, lig, 0});
    }
};
struct HueEntryOf {
    double hueShift;
    HueEntry operator()(HueBase hue) const noexcept { return HueEntry(MakeHuePositions(ShiftHue(hue, hueShift))); }
};

// What the fast pass keeps between calls, owned by the calling thread (see
// threadTables) and freed when it ends:
//  - for each pair key a pass has met, a PairEntry made for m_for's satAdd
//    and ligAdd, and for each hue key a HueEntry made for its hueShift;
//  - the list of the keys it has met, each with RGBToHSL's saturation and
//    lightness or hue, which no amount changes.
// An entry is made when a pixel first needs it; when an amount changes, the
// entries it touches are made again from their bases before the pass.
// At most 1.8 MB for pairs and 9.4 MB for hues, in zeroed blocks of which
// only the pages a picture's keys reach are ever touched.
class PassTables {
public:
    [[nodiscard]] bool allocated() const noexcept { return m_pairs.allocated() && m_hues.allocated(); }

    void prepare(const HSLAdjustment& a, std::size_t pixels) noexcept
    {
        const bool pairsStale = !m_for || !sameBits(m_for->satAdd, a.satAdd) || !sameBits(m_for->ligAdd, a.ligAdd);
        const bool huesStale = !m_for || !sameBits(m_for->hueShift, a.hueShift);
        m_for = a;
        if (pairsStale)
            m_pairs.remake(pixels, PairEntryOf{a.satAdd, a.ligAdd});
        if (huesStale)
            m_hues.remake(pixels, HueEntryOf{a.hueShift});
    }

    // Makes the entries of a pixel with these keys, from its own channels.
    void need(const std::uint8_t* px, std::uint32_t pairKey, std::uint32_t hueKey) noexcept
    {
        const bool pairMade = m_pairs[pairKey].estimate.made(), hueMade = m_hues[hueKey].estimate.made();
        if (pairMade && hueMade)
            return;
        const HSLColor c = RGBToHSL(px[2], px[1], px[0]);
        if (!pairMade)
            m_pairs.make(pairKey, PairBase{c.sat, c.lig}, PairEntryOf{m_for->satAdd, m_for->ligAdd});
        if (!hueMade)
            m_hues.make(hueKey, c.hue, HueEntryOf{m_for->hueShift});
    }

    [[nodiscard]] const EntryTable<PairEntry, PairBase>& pairs() const noexcept { return m_pairs; }
    [[nodiscard]] const EntryTable<HueEntry, HueBase>& hues() const noexcept { return m_hues; }

private:
    static bool sameBits(double x, double y) noexcept { return std::memcmp(&x, &y, sizeof x) == 0; }

    std::optional<HSLAdjustment> m_for;
    EntryTable<PairEntry, PairBase> m_pairs{kPairKeys};
    EntryTable<HueEntry, HueBase> m_hues{kHueKeys};
};

// One set per thread, owned by it: the tool has one thread, the tests sweep
// on several. When the blocks cannot be had, there is none, and the pass
// takes the plain road.
PassTables* threadTables() noexcept
{
    thread_local std::unique_ptr<PassTables> tables;
    if (!tables) {
        tables.reset(new (std::nothrow) PassTables);
        if (tables && !tables->allocated())
            tables.reset();
    }
    return tables.get();
}

// ---- The steps of a batch ---------------------------------------------------

// How far an estimate may lie from the exact slope: m1 and dm are off by at
// most 2^-17 each and w by 2^-25, so dm x w by 2^-17 + 255 x 2^-25 < 2^-16;
// the product and the sum are rounded once each, by at most 2^-17 below 256;
// the exact slope is within 2^-44 of m1 + dm x y x z. Together less than
// 2^-14. An estimate farther than kUnsure from every integer thus has the
// exact slope's integer part, which is its byte.
constexpr float kUnsure = 0x1p-12f;

// Four pixels' entries, one vector each, turned into a vector per field.
struct Lanes {
    __m128 a, b, c, d;
};
[[nodiscard]] inline Lanes transposed(const void* p0, const void* p1, const void* p2, const void* p3) noexcept
{
    const __m128 r0 = _mm_loadu_ps(static_cast<const float*>(p0));
    const __m128 r1 = _mm_loadu_ps(static_cast<const float*>(p1));
    const __m128 r2 = _mm_loadu_ps(static_cast<const float*>(p2));
    const __m128 r3 = _mm_loadu_ps(static_cast<const float*>(p3));
    const __m128 low01 = _mm_unpacklo_ps(r0, r1), low23 = _mm_unpacklo_ps(r2, r3);
    const __m128 high01 = _mm_unpackhi_ps(r0, r1), high23 = _mm_unpackhi_ps(r2, r3);
    return {_mm_movelh_ps(low01, low23), _mm_movehl_ps(low23, low01), _mm_movelh_ps(high01, high23),
            _mm_movehl_ps(high23, high01)};
}

// Writes a pixel's three channels; byte 3 is never written.
inline void writeChannels(std::uint8_t* px, std::uint32_t rgb) noexcept
{
    const auto blueGreen = static_cast<std::uint16_t>(rgb);
    std::memcpy(px, &blueGreen, 2);
    px[2] = static_cast<std::uint8_t>(rgb >> 16);
}

// Each pixel's channels from its estimate, four at a time, through the keys'
// padding, written in place. Listed for the exact step: the pixels whose
// estimate is unsure, and first, with their bytes, those whose entries are
// not made or whose hue takes the plain road. Where unsure estimates are
// many (slopes on whole numbers, as with saturation and lightness both at 0)
// they are listed without a branch per lane; where they are few, a branch
// that is rarely taken costs less.
template <bool kManyUnsure>
void estimate(Batch& batch, const PassTables& tables) noexcept
{
    const PairEntry* pairs = tables.pairs().entries();
    const HueEntry* hues = tables.hues().entries();
    const __m128 low = _mm_set1_ps(kUnsure), high = _mm_set1_ps(1 - kUnsure);
    const __m128i made = _mm_set1_epi32(static_cast<int>(kMade));
    const std::size_t count = batch.count;
    std::size_t unsureCount = 0, wholeCount = 0;
    for (std::size_t j = 0; j < count; j += 4) {
        const std::uint32_t* pk = batch.pairKeys + j;
        const std::uint32_t* hk = batch.hueKeys + j;
        const Lanes p = transposed(&pairs[pk[0]].estimate, &pairs[pk[1]].estimate, &pairs[pk[2]].estimate,
                                   &pairs[pk[3]].estimate);
        const Lanes h = transposed(&hues[hk[0]].estimate, &hues[hk[1]].estimate, &hues[hk[2]].estimate,
                                   &hues[hk[3]].estimate);
        // p: m1, dm, m2Bytes, m1Bytes; h: w, m2Mask, m1Mask, slopeMask.
        const __m128 slope = _mm_add_ps(p.a, _mm_mul_ps(p.b, h.a));
        const __m128i whole = _mm_cvttps_epi32(slope);
        const __m128 fraction = _mm_sub_ps(slope, _mm_cvtepi32_ps(whole));
        const __m128i m2 = _mm_and_si128(_mm_castps_si128(p.c), _mm_castps_si128(h.b));
        const __m128i m1 = _mm_and_si128(_mm_castps_si128(p.d), _mm_castps_si128(h.c));
        const __m128i every = _mm_or_si128(whole, _mm_or_si128(_mm_slli_epi32(whole, 8), _mm_slli_epi32(whole, 16)));
        const __m128i onSlope = _mm_and_si128(every, _mm_castps_si128(h.d));
        std::uint32_t channels[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(channels), _mm_or_si128(_mm_or_si128(m2, m1), onSlope));

        // Both entries made, and a slope that is a number (NaN: the plain road).
        const __m128 ready = _mm_and_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(m2, made), made)),
                                        _mm_cmpord_ps(slope, slope));
        const __m128 sure = _mm_and_ps(_mm_cmpge_ps(fraction, low), _mm_cmple_ps(fraction, high));
        const std::size_t lanes = count - j < 4 ? count - j : 4;
        const unsigned inBatch = (1u << lanes) - 1;
        const unsigned readyBits = static_cast<unsigned>(_mm_movemask_ps(ready));
        std::uint8_t* px = batch.pixels + 4 * j;
        if (const unsigned notReady = ~readyBits & inBatch) [[unlikely]] {
            for (unsigned bits = notReady; bits != 0; bits &= bits - 1) {
                const unsigned lane = static_cast<unsigned>(std::countr_zero(bits));
                batch.whole[wholeCount] = static_cast<std::uint8_t>(j + lane);
                std::memcpy(&batch.wholeBytes[wholeCount++], px + 4 * lane, 4);
            }
        }
        const unsigned unsure = readyBits & ~static_cast<unsigned>(_mm_movemask_ps(sure)) & inBatch;
        if (kManyUnsure || unsure != 0) {
            for (unsigned lane = 0; lane < 4; ++lane) {
                batch.unsure[unsureCount] = static_cast<std::uint8_t>(j + lane);
                unsureCount += (unsure >> lane) & 1;
            }
        }
        for (std::size_t lane = 0; lane < lanes; ++lane)
            writeChannels(px + 4 * lane, channels[lane]);
    }
    batch.unsureCount = unsureCount;
    batch.wholeCount = wholeCount;
}

// A pixel's channels worked out exactly from its bytes: its entries made
// where they are not, then its slope in extended precision, or AdjustPixelHSL
// on the plain road.
[[nodiscard]] std::uint32_t exactChannels(const std::uint8_t* px, std::uint32_t pk, std::uint32_t hk,
                                          PassTables& tables, const HSLAdjustment& adjustment) noexcept
{
    tables.need(px, pk, hk);
    const PairEntry& p = tables.pairs()[pk];
    const HueEntry& h = tables.hues()[hk];
    if (h.exact.plainRoad()) {
        const RGBBytes out = AdjustPixelHSL(px[2], px[1], px[0], adjustment);
        return std::uint32_t{out.blue} | std::uint32_t{out.green} << 8 | std::uint32_t{out.red} << 16;
    }
    return channelsOf(p.estimate, h.estimate, channelByte(exactSlope(p.exact, h.exact)));
}

// The listed pixels worked out exactly. An unsure one has its m2 and m1 bytes
// right already and takes its slope's byte in extended precision; the
// others take all three channels from their bytes as they were.
void exactSlopes(Batch& batch, PassTables& tables, const HSLAdjustment& adjustment) noexcept
{
    const PairEntry* pairs = tables.pairs().entries();
    const HueEntry* hues = tables.hues().entries();
    for (std::size_t i = 0; i < batch.unsureCount; ++i) {
        const std::size_t j = batch.unsure[i];
        const HueExact& h = hues[batch.hueKeys[j]].exact;
        batch.pixels[4 * j + h.slopeChannel()] = channelByte(exactSlope(pairs[batch.pairKeys[j]].exact, h));
    }
    for (std::size_t i = 0; i < batch.wholeCount; ++i) {
        std::uint8_t was[4];
        std::memcpy(was, &batch.wholeBytes[i], 4);
        const std::size_t j = batch.whole[i];
        writeChannels(batch.pixels + 4 * j,
                      exactChannels(was, batch.pairKeys[j], batch.hueKeys[j], tables, adjustment));
    }
}

// Every pixel of the batch worked out exactly, with no estimate first, in
// one short loop each for the slopes, which overlap, and the channels. An
// entry not made shows in the AND of the made marks; the slopes are then
// worked out again once the entries are made.
void exactBatch(Batch& batch, PassTables& tables, const HSLAdjustment& adjustment) noexcept
{
    const PairEntry* pairs = tables.pairs().entries();
    const HueEntry* hues = tables.hues().entries();
    double slopes[kBatch];
    std::uint32_t fixed[kBatch], slopeMasks[kBatch];
    for (;;) {
        std::uint32_t made = kMade;
        for (std::size_t j = 0; j < batch.count; ++j) {
            const PairEntry& p = pairs[batch.pairKeys[j]];
            const HueEntry& h = hues[batch.hueKeys[j]];
            slopes[j] = exactSlope(p.exact, h.exact);
            fixed[j] = (p.estimate.m2Bytes & h.estimate.m2Mask) | (p.estimate.m1Bytes & h.estimate.m1Mask);
            slopeMasks[j] = h.estimate.slopeMask;
            made &= fixed[j];
        }
        if (made != 0) [[likely]]
            break;
        for (std::size_t j = 0; j < batch.count; ++j)
            tables.need(batch.pixels + 4 * j, batch.pairKeys[j], batch.hueKeys[j]);
    }
    for (std::size_t j = 0; j < batch.count; ++j) {
        std::uint8_t* px = batch.pixels + 4 * j;
        if (slopeMasks[j] & kPlainRoad) [[unlikely]]
            writeChannels(px, exactChannels(px, batch.pairKeys[j], batch.hueKeys[j], tables, adjustment));
        else
            writeChannels(px, fixed[j] | (everyChannel(channelByte(slopes[j])) & slopeMasks[j]));
    }
}

// How a batch goes, from what the one before it found. Where most estimates
// were unsure, estimating is wasted work: the next batches go straight to
// the exact road, and one in sixteen estimates again to see whether that
// still holds. The bytes are the same whichever way a batch goes.
class BatchRoad {
public:
    enum class Way : std::uint8_t { EstimateFewUnsure, EstimateManyUnsure, Exact };

    [[nodiscard]] Way next() noexcept
    {
        if (m_exactBatches != 0) {
            --m_exactBatches;
            return Way::Exact;
        }
        return m_manyUnsure ? Way::EstimateManyUnsure : Way::EstimateFewUnsure;
    }

    // After an estimated batch.
    void found(const Batch& batch) noexcept
    {
        m_manyUnsure = batch.unsureCount != 0;
        if (2 * batch.unsureCount > batch.count)
            m_exactBatches = 15;
    }

private:
    unsigned m_exactBatches = 0;
    bool m_manyUnsure = false;
};

}   // namespace

void AdjustPixelsHSL(std::span<std::uint8_t> bgrx, const HSLAdjustment& adjustment) noexcept
{
    PassTables* tables = threadTables();
    if (tables == nullptr) {
        AdjustPixelsHSLPlain(bgrx, adjustment);
        return;
    }
    const std::size_t pixels = bgrx.size() / 4;
    tables->prepare(adjustment, pixels);
    Batch batch;
    BatchRoad road;
    for (std::size_t first = 0; first < pixels; first += kBatch) {
        batch.pixels = bgrx.data() + 4 * first;
        batch.count = pixels - first < kBatch ? pixels - first : kBatch;
        makeKeys(batch);
        const BatchRoad::Way way = road.next();
        if (way == BatchRoad::Way::Exact) {
            exactBatch(batch, *tables, adjustment);
            continue;
        }
        if (way == BatchRoad::Way::EstimateManyUnsure)
            estimate<true>(batch, *tables);
        else
            estimate<false>(batch, *tables);
        if (batch.unsureCount + batch.wholeCount != 0)
            exactSlopes(batch, *tables, adjustment);
        road.found(batch);
    }
}

}   // namespace filter

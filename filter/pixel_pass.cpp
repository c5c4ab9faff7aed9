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
// and kept in PassTables. What is left for each pixel is that one slope, in
// the same extended arithmetic as HueToChannel.
//
// The pass goes through a run in batches, in four steps: keys, entries,
// slopes, write.
#include "pixel_pass.h"

#include "extended.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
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

// ---- A pixel's word ---------------------------------------------------------

// A pixel's bytes that are m2 or m1, in place, before its slope byte joins
// them; the top byte says where the slope byte goes, with flags above every
// shift.
class PixelWord {
public:
    static constexpr std::uint32_t kChannels = 0xFFFFFF;
    static constexpr std::uint32_t kShiftBits = 0x1F;
    static constexpr std::uint32_t kHueMissing = 0x20u << 24;   // the hue entry is not made
    static constexpr std::uint32_t kPairMade = 0x40u << 24;
    static constexpr std::uint32_t kPlainRoad = 0x80u << 24;    // the pixel takes AdjustPixelHSL
    // In needs(), kPairMade's bit is set where the pair entry is not made.
    static constexpr std::uint32_t kEntriesMissing = kPairMade | kHueMissing;

    constexpr PixelWord() = default;
    constexpr explicit PixelWord(std::uint32_t bits) noexcept : m_bits(bits) {}

    // Where the slope's byte goes: 0, 8 or 16; 24 puts it beyond the three channels.
    [[nodiscard]] constexpr unsigned shift() const noexcept { return (m_bits >> 24) & kShiftBits; }
    [[nodiscard]] constexpr bool plainRoad() const noexcept { return m_bits & kPlainRoad; }
    // What keeps the pixel from taking its slope: kEntriesMissing or
    // kPlainRoad bits, so that one OR over a batch tells whether any pixel
    // needs more.
    [[nodiscard]] constexpr std::uint32_t needs() const noexcept
    {
        return (m_bits ^ kPairMade) & (kEntriesMissing | kPlainRoad);
    }

    // The three channels with the slope's byte in its place.
    [[nodiscard]] constexpr std::uint32_t withSlope(std::uint8_t slope) const noexcept
    {
        return (m_bits | std::uint32_t{slope} << shift()) & kChannels;
    }

private:
    std::uint32_t m_bits = 0;
};

// ---- Entries ----------------------------------------------------------------

// The bounds of one (largest, smallest) pair after the offsets, and m2 and m1
// as bytes, repeated into each channel ready for a layout's masks: m2's in
// the low word, with kPairMade once the entry is made, and m1's in the high
// word, whose top byte is all ones to let the layout's flags through. A grey
// result is m1 = m2 = lig with dm = 0, which either slope turns into lig
// exactly. All zeros is an empty entry.
class PairEntry {
public:
    PairEntry() = default;
    explicit PairEntry(const ChannelBounds& b) noexcept
        : m_m1(b.m1), m_dm(b.dm),
          m_bytes(std::uint64_t{channelByte(b.m1) * 0x010101u | 0xFF000000u} << 32 |
                  (channelByte(b.m2) * 0x010101u | PixelWord::kPairMade))
    {
    }

    [[nodiscard]] bool made() const noexcept { return m_bytes & PixelWord::kPairMade; }
    [[nodiscard]] double m1() const noexcept { return m_m1; }
    [[nodiscard]] double dm() const noexcept { return m_dm; }
    [[nodiscard]] std::uint64_t bytes() const noexcept { return m_bytes; }

private:
    double m_m1 = 0;
    double m_dm = 0;
    std::uint64_t m_bytes = 0;
};
static_assert(sizeof(PairEntry) == 24);

enum class Formula : std::uint8_t { Rising, Falling, Plain };

// Which channels are m2, which m1, which slope the remaining one takes. Its
// masks pick the bytes of a PairEntry: m2's in the low word, m1's in the
// high one, whose top byte holds the pixel's flags and shift.
//
// Both slopes of HueToChannel take one shape, ((dm x y) x z) + m1, with the
// same roundings:
//   rising   y = t,                 z = inv60;
//   falling  y = 4 - (t x inv60),   z = 1, which multiplies exactly.
// One shape means no branch on which slope; such branches follow the noise
// of a photo and are mispredicted half the time.
class Layout {
public:
    // Layout numbers: formula, then 3 bits of channels that are m2, then 3
    // that are m1. Number 0 puts all three channels on a slope, which no
    // entry records: it stands for an empty hue entry.
    static constexpr std::uint8_t kEmpty = 0;
    [[nodiscard]] static constexpr std::uint8_t number(Formula f, unsigned high, unsigned low) noexcept
    {
        return static_cast<std::uint8_t>(static_cast<unsigned>(f) | high << 2 | low << 5);
    }

    constexpr Layout() = default;
    constexpr explicit Layout(unsigned n) noexcept
    {
        const auto f = static_cast<Formula>(n & 3);
        m_z = f == Formula::Rising ? kInv60 : f == Formula::Falling ? 1.0 : 0.0;
        const std::uint32_t highMask = channelMask((n >> 2) & 7);
        const std::uint32_t lowMask = channelMask(n >> 5);
        const std::uint32_t slopeMask = PixelWord::kChannels & ~(highMask | lowMask);
        const std::uint32_t shift = slopeMask == 0xFFu ? 0 : slopeMask == 0xFF00u ? 8 : 16;
        const std::uint32_t flags = n == kEmpty               ? PixelWord::kHueMissing
                                    : f == Formula::Plain ? PixelWord::kPlainRoad
                                                          : shift << 24;
        m_masks = std::uint64_t{lowMask | flags} << 32 | (highMask | PixelWord::kPairMade);
    }

    [[nodiscard]] constexpr double z() const noexcept { return m_z; }

    // The pair's m2 and m1 bytes where this layout puts them, with its flags;
    // kPairMade stays only if the pair entry is made.
    [[nodiscard]] PixelWord pick(const PairEntry& pair) const noexcept
    {
        const std::uint64_t both = pair.bytes() & m_masks;
        return PixelWord(static_cast<std::uint32_t>(both) | static_cast<std::uint32_t>(both >> 32));
    }

private:
    [[nodiscard]] static constexpr std::uint32_t channelMask(unsigned bits) noexcept
    {
        return (bits & 1 ? 0xFFu : 0) | (bits & 2 ? 0xFF00u : 0) | (bits & 4 ? 0xFF0000u : 0);
    }

    double m_z = 0;
    std::uint64_t m_masks = 0;
};
static_assert(sizeof(Layout) == 16);

constexpr std::array<Layout, 256> kLayouts = [] {
    std::array<Layout, 256> all{};
    for (unsigned n = 0; n < all.size(); ++n)
        all[n] = Layout(n);
    return all;
}();

// Which row of HueToChannel's table a position falls in: 0 rising, 1 m2,
// 2 falling, 3 m1. Counted rather than branched on, since the rows of
// neighbouring keys follow no pattern a branch predictor could learn.
[[nodiscard]] unsigned rowOf(double t) noexcept
{
    return unsigned{t >= 60} + unsigned{t >= 180} + unsigned{t >= 240};
}

// The slope's y of one hue, held as a double and a float whose extended sum
// gives it back exactly (y has up to 62 bits), and the hue's layout.
class HueEntry {
public:
    HueEntry() = default;
    explicit HueEntry(const HuePositions& p) noexcept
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
        const Ext falling = 4.0L - (Ext{slopeT} * kInv60);
        const bool rising = slopeRow == 0;
        m_yHigh = rising ? slopeT : store(falling);
        m_yLow = rising ? 0.0f : static_cast<float>(falling - m_yHigh);
        // Where roundings put two channels, or none, on a slope (a handful of
        // hues at the ends of the intervals), the pixel takes the plain road.
        // The falling y always splits exactly: y - yHigh has at most 9 bits.
        const bool plain = slopes != 1 || y() != (rising ? Ext{slopeT} : falling);
        const Formula formula = plain ? Formula::Plain : rising ? Formula::Rising : Formula::Falling;
        m_layout = Layout::number(formula, high, low);
    }

    [[nodiscard]] bool made() const noexcept { return m_layout != Layout::kEmpty; }
    [[nodiscard]] Ext y() const noexcept { return Ext{m_yHigh} + m_yLow; }
    [[nodiscard]] const Layout& layout() const noexcept { return kLayouts[m_layout]; }

private:
    double m_yHigh = 0;
    float m_yLow = 0;
    std::uint8_t m_layout = Layout::kEmpty;
};
static_assert(sizeof(HueEntry) == 16);

// HueToChannel's slope for the pixel's one channel on a slope.
[[nodiscard]] inline double slopeOf(const PairEntry& p, const HueEntry& h) noexcept
{
    return store(((Ext{p.dm()} * h.y()) * h.layout().z()) + p.m1());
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
// waits on the one before it for the same pixel: the extended products of a
// whole batch overlap, and their doubles are truncated after the batch.
constexpr std::size_t kBatch = 64;
static_assert(kBatch % 8 == 0);

struct Batch {
    std::uint8_t* pixels;
    std::size_t count;   // 1 to kBatch
    std::uint32_t pairKeys[kBatch];
    std::uint32_t hueKeys[kBatch];
    PixelWord words[kBatch];
    double slopes[kBatch];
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
};
using HueBase = double;

// Entries by key, each made from its key's base for the current amounts,
// and the list of the keys made with their bases. The list is what an
// amount's change remakes: the tool renders the same picture again, so the
// keys made for the last amounts are the keys the next pass needs.
template <class Entry, class Base>
class EntryTable {
public:
    explicit EntryTable(std::size_t keys) noexcept
        : m_entries(zeroedBlock<Entry>(keys)), m_made(zeroedBlock<Made>(keys))
    {
    }
    [[nodiscard]] bool allocated() const noexcept { return m_entries && m_made; }

    [[nodiscard]] const Entry& operator[](std::uint32_t key) const noexcept { return m_entries[key]; }

    // Each key is made once until the list is emptied, so the list never overflows.
    template <class Make>
    void make(std::uint32_t key, const Base& base, Make entryOf) noexcept
    {
        m_entries[key] = entryOf(base);
        m_made[m_madeCount++] = {key, base};
    }

    // Every listed entry made again for new amounts, as long as that costs
    // no more than a pass over `pixels` would; past that, as after a larger
    // picture with more colours, the entries are emptied and made again as
    // pixels need them.
    template <class Make>
    void remake(std::size_t pixels, Make entryOf) noexcept
    {
        if (m_madeCount <= pixels) {
            for (std::size_t i = 0; i < m_madeCount; ++i)
                m_entries[m_made[i].key] = entryOf(m_made[i].base);
            return;
        }
        for (std::size_t i = 0; i < m_madeCount; ++i)
            m_entries[m_made[i].key] = {};
        m_madeCount = 0;
    }

private:
    struct Made {
        std::uint32_t key;
        Base base;
    };
    Block<Entry> m_entries;
    Block<Made> m_made;
    std::size_t m_madeCount = 0;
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

// The entries of one thread's passes, all made for the amounts in m_for: a
// pair entry for satAdd and ligAdd, a hue entry for hueShift. An entry is
// made when a pixel first needs it, and made again for new amounts before
// the next pass.
class PassTables {
public:
    [[nodiscard]] bool allocated() const noexcept { return m_pairs.allocated() && m_hues.allocated(); }

    void prepare(const HSLAdjustment& a, std::size_t pixels) noexcept
    {
        const bool pairsStale = !m_for || !sameBits(m_for->satAdd, a.satAdd) || !sameBits(m_for->ligAdd, a.ligAdd);
        const bool huesStale = !m_for || !sameBits(m_for->hueShift, a.hueShift);
        m_for = a;
        if (pairsStale)
            m_pairs.remake(pixels, PairEntryOf{m_for->satAdd, m_for->ligAdd});
        if (huesStale)
            m_hues.remake(pixels, HueEntryOf{m_for->hueShift});
    }

    // Makes the entries of a pixel with these keys, from its own channels.
    void need(const std::uint8_t* px, std::uint32_t pairKey, std::uint32_t hueKey) noexcept
    {
        const bool pairMade = m_pairs[pairKey].made(), hueMade = m_hues[hueKey].made();
        if (pairMade && hueMade)
            return;
        const HSLColor c = RGBToHSL(px[2], px[1], px[0]);
        if (!pairMade)
            m_pairs.make(pairKey, PairBase{c.sat, c.lig}, PairEntryOf{m_for->satAdd, m_for->ligAdd});
        if (!hueMade)
            m_hues.make(hueKey, c.hue, HueEntryOf{m_for->hueShift});
    }

    [[nodiscard]] const PairEntry& pair(std::uint32_t key) const noexcept { return m_pairs[key]; }
    [[nodiscard]] const HueEntry& hue(std::uint32_t key) const noexcept { return m_hues[key]; }

private:
    static bool sameBits(double x, double y) noexcept { return std::memcmp(&x, &y, sizeof x) == 0; }

    std::optional<HSLAdjustment> m_for;
    EntryTable<PairEntry, PairBase> m_pairs{kPairKeys};
    EntryTable<HueEntry, HueBase> m_hues{kHueKeys};
};

// One set per thread, owned by it: the tool has one thread, the tests sweep
// on several.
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

// Each pixel's slope in extended precision, and the bytes that are m2 or m1;
// returns the OR of what the words need.
std::uint32_t makeSlopes(Batch& batch, const PassTables& tables) noexcept
{
    std::uint32_t flags = 0;
    for (std::size_t j = 0; j < batch.count; ++j) {
        const PairEntry& p = tables.pair(batch.pairKeys[j]);
        const HueEntry& h = tables.hue(batch.hueKeys[j]);
        batch.slopes[j] = slopeOf(p, h);
        batch.words[j] = h.layout().pick(p);
        flags |= batch.words[j].needs();
    }
    return flags;
}

// The slopes, and the entries they need: an empty entry shows in the flags,
// and the batch then runs again once its entries are made, which after the
// first pass over a picture's colours is rare.
std::uint32_t makeEntriesAndSlopes(Batch& batch, PassTables& tables) noexcept
{
    std::uint32_t flags = makeSlopes(batch, tables);
    if (flags & PixelWord::kEntriesMissing) [[unlikely]] {
        for (std::size_t j = 0; j < batch.count; ++j)
            tables.need(batch.pixels + 4 * j, batch.pairKeys[j], batch.hueKeys[j]);
        flags = makeSlopes(batch, tables);
    }
    return flags;
}

// Where roundings put two channels, or none, on a slope, the pixel's bytes
// come from AdjustPixelHSL; its slope byte then lands beyond them.
void takePlainRoad(Batch& batch, const HSLAdjustment& adjustment) noexcept
{
    for (std::size_t j = 0; j < batch.count; ++j) {
        if (!batch.words[j].plainRoad())
            continue;
        const std::uint8_t* px = batch.pixels + 4 * j;
        const RGBBytes out = AdjustPixelHSL(px[2], px[1], px[0], adjustment);
        batch.words[j] = PixelWord(std::uint32_t{out.blue} | std::uint32_t{out.green} << 8 |
                                   std::uint32_t{out.red} << 16 | 24u << 24);
    }
}

// Byte 3 is never written.
void writeBatch(const Batch& batch) noexcept
{
    for (std::size_t j = 0; j < batch.count; ++j) {
        const std::uint32_t rgb = batch.words[j].withSlope(channelByte(batch.slopes[j]));
        std::uint8_t* px = batch.pixels + 4 * j;
        const auto blueGreen = static_cast<std::uint16_t>(rgb);
        std::memcpy(px, &blueGreen, 2);
        px[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
}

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
    for (std::size_t first = 0; first < pixels; first += kBatch) {
        batch.pixels = bgrx.data() + 4 * first;
        batch.count = pixels - first < kBatch ? pixels - first : kBatch;
        makeKeys(batch);
        const std::uint32_t flags = makeEntriesAndSlopes(batch, *tables);
        if (flags & PixelWord::kPlainRoad) [[unlikely]]
            takePlainRoad(batch, adjustment);
        writeBatch(batch);
    }
}

}   // namespace filter

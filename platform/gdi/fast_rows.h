// SPDX-License-Identifier: MIT
// Row converters from the common formats into the screen's: 32-bit pixels
// with 8-8-8 masks. Each gives what the per-pixel reader and writer give.
#pragma once

#include "pixel_format.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gdi::detail {

class RowConverter {
public:
    // The converter for the pair, or nothing: the destination must be 32
    // bits with 8-8-8 masks and not alike the source; the source indexed, 24
    // bits, or bit fields each at most kMaxFieldBits wide.
    [[nodiscard]] static std::optional<RowConverter> choose(const PixelFormat& from, const PixelFormat& to);

    // `width` pixels from pixel `sx` of the row `in` to pixel `dx` of `out`.
    void operator()(const std::uint8_t* in, std::int32_t sx, std::uint8_t* out, std::int32_t dx,
                    std::int32_t width) const noexcept;

    // Wider fields would need tables larger than the rows they serve.
    static constexpr std::uint32_t kMaxFieldBits = 12;

private:
    enum class Kind : std::uint8_t { Indices, Triples, Fields };

    // A bit field's channel: the field's value looks up the colour's channel,
    // already in its place in the 32-bit pixel.
    struct Channel {
        std::uint32_t mask = 0;
        std::uint32_t shift = 0;
        std::vector<std::uint32_t> placed;
    };

    RowConverter(Kind kind, std::uint16_t depth) noexcept : m_kind(kind), m_depth(depth) {}
    void indices(const std::uint8_t* in, std::int32_t sx, std::uint8_t* out, std::int32_t width) const noexcept;
    void fields(const std::uint8_t* in, std::int32_t sx, std::uint8_t* out, std::int32_t width) const noexcept;

    Kind m_kind;
    std::uint16_t m_depth;
    std::vector<std::uint32_t> m_colors;   // indices: the colour of each, 2^depth of them
    std::array<Channel, 3> m_channels;     // fields: red, green, blue
};

}   // namespace gdi::detail

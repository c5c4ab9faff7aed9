// SPDX-License-Identifier: MIT
// The arithmetic the filter's formulas are evaluated in: a 64-bit significand,
// rounded to nearest, each result rounded to double only when it is stored.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace filter {

// On x86-64 long double is the x87 extended type with exactly this precision.
// Elsewhere it is wider or narrower, and the output bytes would differ.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the colour filter needs long double with a 64-bit significand (x87 extended)");

using Ext = long double;

[[nodiscard]] inline double store(Ext value) noexcept
{
    return static_cast<double>(value);
}

// The nearest doubles to 1/60 and 1/255, both just below: they multiply
// where a formula divides by 60 or 255.
inline constexpr double kInv60 = 1.0 / 60;
inline constexpr double kInv255 = 1.0 / 255;
static_assert(std::bit_cast<std::uint64_t>(kInv60) == 0x3F91111111111111);
static_assert(std::bit_cast<std::uint64_t>(kInv255) == 0x3F70101010101010);

// The extended value nearest to one hundredth, not the double.
inline constexpr Ext kHundredth = 0.01L;

// A channel value in [0, 255] becomes a byte by dropping its fraction.
// cvttsd2si truncates whatever the rounding mode, so nothing to switch.
[[nodiscard]] inline std::uint8_t channelByte(double value) noexcept
{
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(value) & 0xFF);
}

}   // namespace filter

// SPDX-License-Identifier: MIT
// Reads a Windows bitmap file into a device-dependent bitmap.
#pragma once

#include "bmp_reader.h"
#include "gdi.h"
#include "owned.h"

#include <cstdint>
#include <span>
#include <string>

namespace bmp {

// A file above this is refused unread: the largest picture we take (2^28
// pixels at 32 bits) plus room for headers, colour table and trailing data.
inline constexpr std::uint64_t kMaxFileBytes = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 20);

// bitmap and palette are empty unless status is Ok; palette is empty also
// when the colour table has 16 entries or fewer.
struct LoadResult {
    Status status = Status::NotBitmap;
    gdi::OwnedBitmap bitmap{};
    gdi::OwnedPalette palette{};
};

// Parses a whole file held in memory; never reads outside `bytes`.
[[nodiscard]] LoadResult load(std::span<const std::uint8_t> bytes, gdi::HDC dc) noexcept;

// Reads the file at `path` and parses it. The path is used as given.
[[nodiscard]] LoadResult loadFile(const std::string& path, gdi::HDC dc) noexcept;

}   // namespace bmp

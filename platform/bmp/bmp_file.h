// SPDX-License-Identifier: MIT
// Reads a Windows bitmap file into a device-dependent bitmap.
#pragma once

#include "bmp_reader.h"
#include "gdi.h"

#include <cstdint>
#include <span>
#include <string>

namespace bmp {

// A file above this is refused unread: the largest picture we take (2^28
// pixels at 32 bits) plus room for headers, colour table and trailing data.
inline constexpr std::uint64_t kMaxFileBytes = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 20);

// bitmap and palette are Null unless status is Ok; palette is Null also when
// the colour table has 16 entries or fewer. The caller owns both.
struct LoadResult {
    Status status = Status::NotBitmap;
    gdi::HBITMAP bitmap = gdi::HBITMAP::Null;
    gdi::HPALETTE palette = gdi::HPALETTE::Null;
};

// Parses a whole file held in memory; never reads outside `bytes`.
[[nodiscard]] LoadResult load(std::span<const std::uint8_t> bytes, gdi::HDC dc) noexcept;

// Reads the file at `path` and parses it. The path is used as given.
[[nodiscard]] LoadResult loadFile(const std::string& path, gdi::HDC dc) noexcept;

}   // namespace bmp

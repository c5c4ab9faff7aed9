// SPDX-License-Identifier: MIT
// Reads a Windows bitmap file into a device-dependent bitmap.
#pragma once

#include "bmp_reader.h"
#include "gdi.h"

#include <cstdint>
#include <span>
#include <string>

namespace kit {

// A file above this is refused unread: the largest picture we take (2^28
// pixels at 32 bits) plus room for headers, colour table and trailing data.
inline constexpr std::uint64_t kMaxBmpFileBytes = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 20);

// bitmap and palette are Null unless status is Ok; palette is Null also when
// the colour table has 16 entries or fewer. The caller owns both.
struct BmpLoadResult {
    BmpStatus status = BmpStatus::NotBitmap;
    gdi::HBITMAP bitmap = gdi::HBITMAP::Null;
    gdi::HPALETTE palette = gdi::HPALETTE::Null;
};

// Parses a whole file held in memory; never reads outside `bytes`.
[[nodiscard]] BmpLoadResult loadBmp(std::span<const std::uint8_t> bytes, gdi::HDC dc) noexcept;

// Reads the file at `path` and parses it. The path is used as given.
[[nodiscard]] BmpLoadResult loadBmpFile(const std::string& path, gdi::HDC dc) noexcept;

}   // namespace kit

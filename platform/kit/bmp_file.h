// SPDX-License-Identifier: MIT
// Reads a Windows bitmap file into a device-dependent bitmap.
#pragma once

#include "gdi.h"

#include <cstdint>
#include <span>
#include <string>

namespace kit {

enum class BmpStatus : std::uint8_t { Ok, Unreadable, NotBitmap, Truncated, Unsupported, TooLarge };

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

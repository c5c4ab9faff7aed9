// SPDX-License-Identifier: MIT
// Turns a parsed bitmap file into a device-dependent bitmap, with a palette when it needs one.
#include "bmp_file.h"

#include "memory_block.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace bmp {

namespace {

// Up to 16 colours fit the system's fixed ones; more need a logical palette
// of their own while the picture is converted and whenever it is shown.
constexpr std::size_t kMaxColorsWithoutPalette = 16;

[[nodiscard]] gdi::OwnedPalette makePalette(const std::vector<gdi::RGBQUAD>& colors)
{
    gdi::LOGPALETTE log;
    log.palPalEntry.reserve(colors.size());
    for (const gdi::RGBQUAD& c : colors)
        log.palPalEntry.push_back({c.rgbRed, c.rgbGreen, c.rgbBlue, 0});
    return gdi::OwnedPalette(gdi::CreatePalette(&log));
}

[[nodiscard]] LoadResult makeBitmap(const Parsed& parsed, gdi::HDC dc)
{
    LoadResult result;
    if (parsed.info.bmiColors.size() > kMaxColorsWithoutPalette) {
        result.palette = makePalette(parsed.info.bmiColors);
        if (!result.palette)
            return {Status::OutOfMemory};
    }
    {
        std::optional<gdi::PaletteSelection> selected;
        if (result.palette) {
            selected.emplace(dc, result.palette.get());
            gdi::RealizePalette(dc);
        }
        result.bitmap.reset(gdi::CreateDIBitmap(dc, &parsed.info.bmiHeader, gdi::CBM_INIT, parsed.bits,
                                                &parsed.info, gdi::DIB_RGB_COLORS));
    }
    // The parser has checked everything the GDI layer would refuse but the memory.
    if (!result.bitmap)
        return {Status::OutOfMemory};
    result.status = Status::Ok;
    return result;
}

}   // namespace

LoadResult load(std::span<const std::uint8_t> bytes, gdi::HDC dc) noexcept
{
    try {
        const Parsed parsed = parse(bytes);
        if (parsed.status != Status::Ok)
            return {parsed.status};
        return makeBitmap(parsed, dc);
    } catch (const std::bad_alloc&) {
        return {Status::OutOfMemory};
    }
}

LoadResult loadFile(const std::string& path, gdi::HDC dc) noexcept
{
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return {Status::Unreadable};
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error)
            return {Status::Unreadable};
        if (size > kMaxFileBytes)
            return {Status::TooLarge};
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return {Status::Unreadable};
        // Taken as a bitmap's memory is: fresh pages cost a fault each on
        // first touch, so the file's bytes go on huge pages where the system
        // gives them; and memory kept for bitmaps goes back first.
        const gdi::MemoryBlock bytes = gdi::freshBlock(static_cast<std::size_t>(size));
        if (!bytes)
            return {Status::OutOfMemory};
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        // A file that shrank meanwhile is parsed as far as it was read.
        const auto read = static_cast<std::size_t>(file.gcount());
        if (file.bad())
            return {Status::Unreadable};
        return load(std::span<const std::uint8_t>(bytes.data(), read), dc);
    } catch (const std::bad_alloc&) {
        return {Status::OutOfMemory};
    } catch (const std::exception&) {
        return {Status::Unreadable};
    }
}

}   // namespace bmp

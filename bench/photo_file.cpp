// SPDX-License-Identifier: MIT
#include "photo_file.h"

#include "filter_photo.h"

#include <cstddef>
#include <fstream>
#include <vector>

namespace benchfiles {
namespace {

// Appends the low `bytes` bytes of value, least significant first whatever the host's byte order:
// 40 in 4 bytes becomes 40, 0, 0, 0.
void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A channel's level in the 6 x 6 x 6 cube, and the level's value.
std::uint32_t level(std::uint8_t c) { return (std::uint32_t{c} * 5 + 127) / 255; }
// Levels run from 0 to 5, so the product ends at 255 and fits a byte. A channel of 200 gives level
// (1000 + 127) / 255 = 4, shown as 204.
std::uint8_t levelValue(std::uint32_t l) { return static_cast<std::uint8_t>(l * 51); }

}   // namespace

std::uint64_t writePhotoFile(const std::string& path, int width, int height, int depth)
{
    const std::vector<std::uint8_t> bgrx = filterbench::photoPixels(width, height);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(depth) / 8;
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as
    // 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t tableBytes = depth == 8 ? 256 * 4 : 0;
    // The 14-byte file header and the 40-byte info header, then the palette if there is one: 1078
    // at 8 bits.
    const std::uint32_t offset = 54 + tableBytes;
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);

    std::vector<std::uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    putLittle(head, static_cast<std::uint32_t>(offset + pixelBytes), 4);
    putLittle(head, 0, 4);
    putLittle(head, offset, 4);
    putLittle(head, 40, 4);
    putLittle(head, static_cast<std::uint32_t>(width), 4);
    putLittle(head, static_cast<std::uint32_t>(height), 4);
    putLittle(head, 1, 2);
    putLittle(head, static_cast<std::uint32_t>(depth), 2);
    // Zero here means no compression and, at 8 bits, a full palette of 256 entries, so the loops
    // below must add exactly that many.
    for (int i = 0; i < 6; ++i)
        putLittle(head, 0, 4);
    if (depth == 8) {
        // Blue varies fastest, then green, then red; the pixel index below relies on this order.
        for (std::uint32_t i = 0; i < 216; ++i) {
            head.push_back(levelValue(i % 6));       // blue
            head.push_back(levelValue(i / 6 % 6));   // green
            head.push_back(levelValue(i / 36));      // red
            head.push_back(0);
        }
        // Greys fill entries 216 to 255; the pixels, whose highest index is 215, don't refer to
        // them.
        for (std::uint32_t i = 0; i < 40; ++i) {
            const auto grey = static_cast<std::uint8_t>(i * 255 / 39);
            head.insert(head.end(), {grey, grey, grey, 0});
        }
    }

    std::vector<std::uint8_t> pixels(pixelBytes, 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            const std::uint8_t* in = &bgrx[(y * static_cast<std::size_t>(width) + x) * 4];
            std::uint8_t* out = &pixels[y * stride + x * bytesPerPixel];
            // Blue 200, green 150, red 90 have levels 4, 3, 2, giving index 2 * 36 + 3 * 6 + 4 =
            // 94.
            if (depth == 8)
                *out = static_cast<std::uint8_t>(level(in[2]) * 36 + level(in[1]) * 6 + level(in[0]));
            else
                for (std::size_t b = 0; b < bytesPerPixel; ++b)
                    out[b] = in[b];
        }

    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return file ? head.size() + pixels.size() : 0;
}

}   // namespace benchfiles

// SPDX-License-Identifier: MIT
#include "filter_photo.h"

#include <cmath>
#include <cstddef>
#include <random>

namespace filterbench {

// Computes a repeatable test picture from smooth gradients, a wavy blob term and a little random
// noise, writing four bytes a pixel from the first row on.
std::vector<std::uint8_t> photoPixels(int width, int height)
{
    std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height) * 4);
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> noise(-6, 6);
    // Clamps before the cast, because converting an out-of-range double to a byte is undefined:
    // -3.2 gives 0, 260 gives 255 and 99.9 gives 99.
    const auto clampByte = [](double v) {
        return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both run from 0 to just under 1, so the gradients keep their shape at any size.
            const double u = double(x) / width, v = double(y) / height;
            // Sky-like blues at the top, warm ground below, a few soft blobs.
            const double blob = 60 * std::sin(9 * u + 2 * v) * std::cos(7 * v - 3 * u);
            bytes[i++] = clampByte(200 - 150 * v + blob * 0.5 + noise(random));
            bytes[i++] = clampByte(150 + 40 * std::sin(5 * u) - 60 * v + blob + noise(random));
            bytes[i++] = clampByte(90 + 120 * v + blob * 0.8 + noise(random));
            bytes[i++] = 0;
        }
    return bytes;
}

Amounts sliderRelease(int n)
{
    // How often each slider has moved by release n. All start at 0; the steps
    // are prime to the ranges (361 and 201 values), so a value comes back
    // only after a full cycle.
    const int hueMoves = n / 3 + 1, satMoves = (n + 2) / 3, ligMoves = (n + 1) / 3;
    const auto along = [](int moves, int step, int half) {
        return static_cast<double>((moves * step + half) % (2 * half + 1) - half);
    };
    return {along(satMoves, 23, 100), along(ligMoves, 29, 100), along(hueMoves, 37, 180) + 360};
}

}   // namespace filterbench

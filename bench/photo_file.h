// SPDX-License-Identifier: MIT
// Bitmap files of the photo-like picture, for the benchmarks that load files.
#pragma once

#include <cstdint>
#include <string>

namespace benchfiles {

// Writes a bottom-up file of filterbench::photoPixels at 8 bits a pixel (a
// 256-entry palette: a 6 x 6 x 6 colour cube and greys), 24 or 32. Gives the
// file's size in bytes, 0 when it could not be written. Nothing of it stays
// in memory.
[[nodiscard]] std::uint64_t writePhotoFile(const std::string& path, int width, int height, int depth);

}   // namespace benchfiles

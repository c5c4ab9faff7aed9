// SPDX-License-Identifier: MIT
// Pixel memory: blocks from the system or the heap, blocks kept for the next
// bitmap of the same size, and the storage one bitmap holds.
#pragma once

#include "memory_block.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gdi::detail {

// Blocks this large come straight from the system, on huge pages where it
// gives them, and only they are kept for reuse: first touches of fresh pages
// cost more than the copies of a re-render, while the heap recycles small
// blocks cheaply on its own.
inline constexpr std::size_t kSystemBlockBytes = std::size_t{1} << 20;

// Kept blocks at most, and their bytes at most. A re-render deletes the
// shown bitmap before it makes its two picture-sized bitmaps (the copy and
// the scratch), so two blocks serve it.
inline constexpr std::size_t kMaxKeptBlocks = 2;
inline constexpr std::size_t kMaxKeptBytes = std::size_t{512} << 20;

// What is kept now, for tests.
struct KeptBlocks {
    std::size_t count = 0;
    std::size_t bytes = 0;
};
[[nodiscard]] KeptBlocks keptBlocks() noexcept;
void releaseKeptBlocks() noexcept;

// The pixel memory of one bitmap. A device-dependent bitmap's memory is seen
// only through BitBlt, so its storage may hold a deleted bitmap's bytes that
// read as zeros until they are zeroed or overwritten ("stale"), and it may
// share one block with the bitmaps it was copied from or into whole, until
// one of them is written. A DIB section's memory is handed out, so it is
// zeroed when made and never shared.
class PixelStorage {
public:
    PixelStorage() noexcept = default;
    PixelStorage(PixelStorage&& other) noexcept;
    PixelStorage& operator=(PixelStorage&& other) noexcept;
    PixelStorage(const PixelStorage&) = delete;
    PixelStorage& operator=(const PixelStorage&) = delete;
    ~PixelStorage();

    // Storage of `bytes`, a kept block of that size when there is one; with
    // `handedOut` its memory is zero now, else it reads as zero. Empty when
    // memory runs out.
    [[nodiscard]] static PixelStorage make(std::size_t bytes, bool handedOut) noexcept;

    [[nodiscard]] explicit operator bool() const noexcept { return m_block != nullptr; }
    // The memory as it is: for DIB sections, which are never stale or shared.
    [[nodiscard]] std::uint8_t* get() const noexcept;

    // The pixels to read; stale bytes are zeroed first.
    [[nodiscard]] const std::uint8_t* read() noexcept;
    // The pixels to write, held by this storage alone: a shared block is
    // copied and stale bytes zeroed first, unless the caller will overwrite
    // every byte. Null, with the storage as it was, when memory runs out.
    [[nodiscard]] std::uint8_t* write(bool everyByte) noexcept;
    // Holds the same pixels as `other`, a storage of the same size, from now
    // until either is written.
    void share(PixelStorage& other) noexcept;

    [[nodiscard]] bool sharesWith(const PixelStorage& other) const noexcept
    {
        return m_block != nullptr && m_block == other.m_block;
    }

private:
    void reset() noexcept;

    std::shared_ptr<MemoryBlock> m_block;
    bool m_stale = false;
    bool m_counted = false;   // among the holders of its size, for keeping blocks
};

}   // namespace gdi::detail

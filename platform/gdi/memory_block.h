// SPDX-License-Identifier: MIT
// Large blocks of memory as the GDI layer takes them for pixels: from the
// system, on huge pages where it gives them, zeroed. The codec reads whole
// files into them for the same reason.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gdi {

// One block of memory, given back when it goes.
class MemoryBlock {
public:
    MemoryBlock() noexcept = default;
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock();

    [[nodiscard]] std::uint8_t* data() const noexcept { return m_data; }
    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    [[nodiscard]] explicit operator bool() const noexcept { return m_data != nullptr; }

private:
    friend MemoryBlock freshBlock(std::size_t bytes) noexcept;
    void free() noexcept;

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;   // bytes mapped from the system at m_data; 0 for the heap
};

// A zeroed block of at least one byte from the system or the heap; empty when
// memory runs out. Every block the layer keeps for reuse goes back to the
// system before a block is taken from it, so kept blocks never add to the
// memory a new picture, or the file it is read from, takes.
[[nodiscard]] MemoryBlock freshBlock(std::size_t bytes) noexcept;

}   // namespace gdi

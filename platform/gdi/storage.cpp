// SPDX-License-Identifier: MIT
// Pixel memory, the blocks kept for reuse, and a bitmap's storage over them.
#include "storage.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define HSL_GDI_SYSTEM_BLOCKS 1
#endif

namespace gdi::detail {
namespace {

#ifdef HSL_GDI_SYSTEM_BLOCKS
// Huge pages are this large; a block starting on such a boundary can get them.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

[[nodiscard]] std::size_t roundUp(std::size_t bytes, std::size_t unit) noexcept
{
    return (bytes + unit - 1) / unit * unit;
}

// Maps `bytes` rounded to whole pages, starting on a huge-page boundary, and
// asks for huge pages: a fresh 4 KiB page costs a fault on its first touch,
// which for a whole picture costs more than copying it several times.
[[nodiscard]] std::uint8_t* mapSystemBlock(std::size_t bytes, std::size_t& mapped) noexcept
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped = roundUp(bytes, page);
    if (mapped < bytes || mapped > SIZE_MAX - kHugePageBytes)
        return nullptr;
    const std::size_t reserved = mapped + kHugePageBytes;
    void* area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    auto* const start = static_cast<std::uint8_t*>(area);
    const std::size_t head = roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePageBytes)
                             - reinterpret_cast<std::uintptr_t>(start);
    if (head > 0)
        munmap(start, head);
    if (const std::size_t tail = reserved - head - mapped; tail > 0)
        munmap(start + head + mapped, tail);
#ifdef MADV_HUGEPAGE
    madvise(start + head, mapped, MADV_HUGEPAGE);   // a hint; without it the pages are small
#endif
    return start + head;
}
#endif

// Live storages of one size. Holders are counted for system-sized storages
// only; a size that finds no free slot is not counted, so its blocks are not kept.
struct SizeCount {
    std::size_t bytes = 0;
    std::uint32_t holders = 0;
};

// The blocks of deleted bitmaps, for the next bitmap of the same size. A
// block is kept only while some bitmap of its size lives (the picture being
// worked on), and kept blocks of a size go with the last bitmap of that size.
class Keeper {
public:
    [[nodiscard]] MemoryBlock take(std::size_t bytes) noexcept
    {
        const auto it = std::find_if(m_kept.rbegin(), m_kept.rend(),
                                     [&](const MemoryBlock& b) { return b && b.size() == bytes; });
        if (it == m_kept.rend())
            return {};
        MemoryBlock block = std::move(*it);
        compact();
        return block;
    }

    void keep(MemoryBlock block) noexcept
    {
        if (block.size() < kSystemBlockBytes || block.size() > kMaxKeptBytes || holders(block.size()) == 0)
            return;   // freed here
        // The oldest goes first: m_kept is in order of keeping.
        while (held().count == kMaxKeptBlocks || held().bytes + block.size() > kMaxKeptBytes)
            dropOldest();
        m_kept[held().count] = std::move(block);
    }

    void releaseAll() noexcept
    {
        for (MemoryBlock& block : m_kept)
            block = MemoryBlock{};
    }

    [[nodiscard]] KeptBlocks held() const noexcept
    {
        KeptBlocks kept;
        for (const MemoryBlock& block : m_kept)
            if (block) {
                ++kept.count;
                kept.bytes += block.size();
            }
        return kept;
    }

    // Whether the holder is counted.
    [[nodiscard]] bool addHolder(std::size_t bytes) noexcept
    {
        if (bytes < kSystemBlockBytes)
            return false;
        SizeCount* slot = find(bytes);
        if (slot == nullptr)
            slot = find(0);
        if (slot == nullptr)
            return false;
        slot->bytes = bytes;
        ++slot->holders;
        return true;
    }

    void removeHolder(std::size_t bytes) noexcept
    {
        SizeCount* slot = find(bytes);
        assert(slot != nullptr && slot->holders > 0);
        if (--slot->holders > 0)
            return;
        slot->bytes = 0;
        for (MemoryBlock& block : m_kept)
            if (block && block.size() == bytes)
                block = MemoryBlock{};
        compact();
    }

private:
    [[nodiscard]] std::uint32_t holders(std::size_t bytes) noexcept
    {
        const SizeCount* slot = find(bytes);
        return slot == nullptr ? 0 : slot->holders;
    }
    [[nodiscard]] SizeCount* find(std::size_t bytes) noexcept
    {
        const auto it = std::find_if(m_live.begin(), m_live.end(), [&](const SizeCount& s) {
            return s.bytes == bytes && (bytes != 0 || s.holders == 0);
        });
        return it == m_live.end() ? nullptr : &*it;
    }
    void dropOldest() noexcept
    {
        m_kept.front() = MemoryBlock{};
        compact();
    }
    // Closes the gaps, keeping the order.
    void compact() noexcept
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < m_kept.size(); ++i)
            if (m_kept[i] && n++ != i)
                m_kept[n - 1] = std::move(m_kept[i]);
    }

    std::array<MemoryBlock, kMaxKeptBlocks> m_kept;   // kept blocks first, oldest first
    std::array<SizeCount, 8> m_live;
};

Keeper& keeper() noexcept
{
    static Keeper k;
    return k;
}

// A kept block of exactly `bytes` (holding a deleted bitmap's bytes), else a
// fresh zeroed one; `stale` tells which.
[[nodiscard]] MemoryBlock takeBlock(std::size_t bytes, bool& stale) noexcept
{
    MemoryBlock block = keeper().take(bytes);
    stale = static_cast<bool>(block);
    return block ? std::move(block) : freshBlock(bytes);
}

}   // namespace

KeptBlocks keptBlocks() noexcept { return keeper().held(); }
void releaseKeptBlocks() noexcept { keeper().releaseAll(); }

PixelStorage::PixelStorage(PixelStorage&& other) noexcept
    : m_block(std::move(other.m_block)), m_stale(std::exchange(other.m_stale, false)),
      m_counted(std::exchange(other.m_counted, false))
{
}

PixelStorage& PixelStorage::operator=(PixelStorage&& other) noexcept
{
    if (this != &other) {
        reset();
        m_block = std::move(other.m_block);
        m_stale = std::exchange(other.m_stale, false);
        m_counted = std::exchange(other.m_counted, false);
    }
    return *this;
}

PixelStorage::~PixelStorage() { reset(); }

PixelStorage PixelStorage::make(std::size_t bytes, bool handedOut) noexcept
{
    PixelStorage storage;
    try {
        bool stale = false;
        MemoryBlock block = takeBlock(bytes, stale);
        if (!block)
            return storage;
        storage.m_block = std::make_shared<MemoryBlock>(std::move(block));
        storage.m_stale = stale;
    } catch (const std::bad_alloc&) {
        return storage;   // the block goes back as it goes
    }
    if (handedOut)
        static_cast<void>(storage.read());
    storage.m_counted = keeper().addHolder(bytes);
    return storage;
}

std::uint8_t* PixelStorage::get() const noexcept
{
    assert(!m_stale && (m_block == nullptr || m_block.use_count() == 1));
    return m_block ? m_block->data() : nullptr;
}

const std::uint8_t* PixelStorage::read() noexcept
{
    if (m_block == nullptr)
        return nullptr;
    if (m_stale) {
        std::memset(m_block->data(), 0, m_block->size());
        m_stale = false;
    }
    return m_block->data();
}

std::uint8_t* PixelStorage::write(bool everyByte) noexcept
{
    if (m_block == nullptr)
        return nullptr;
    if (m_block.use_count() > 1) {
        try {
            bool stale = false;
            MemoryBlock own = takeBlock(m_block->size(), stale);
            if (!own)
                return nullptr;
            if (!everyByte)
                std::memcpy(own.data(), m_block->data(), own.size());
            m_block = std::make_shared<MemoryBlock>(std::move(own));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    } else if (m_stale && !everyByte) {
        std::memset(m_block->data(), 0, m_block->size());
    }
    m_stale = false;
    return m_block->data();
}

void PixelStorage::share(PixelStorage& other) noexcept
{
    assert(other.m_block != nullptr && m_block != nullptr && other.m_block->size() == m_block->size());
    if (sharesWith(other))
        return;
    static_cast<void>(other.read());
    std::shared_ptr<MemoryBlock> block = other.m_block;
    if (m_block.use_count() == 1)
        keeper().keep(std::move(*m_block));
    m_block = std::move(block);
    m_stale = false;
}

void PixelStorage::reset() noexcept
{
    if (m_block == nullptr)
        return;
    const std::size_t bytes = m_block->size();
    if (m_block.use_count() == 1)
        keeper().keep(std::move(*m_block));
    m_block.reset();
    m_stale = false;
    if (std::exchange(m_counted, false))
        keeper().removeHolder(bytes);
}

}   // namespace gdi::detail

namespace gdi {

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept
{
    if (this != &other) {
        free();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

MemoryBlock::~MemoryBlock() { free(); }

void MemoryBlock::free() noexcept
{
#ifdef HSL_GDI_SYSTEM_BLOCKS
    if (m_mapped > 0)
        munmap(m_data, m_mapped);
    else
#endif
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

MemoryBlock freshBlock(std::size_t bytes) noexcept
{
    bytes = std::max<std::size_t>(bytes, 1);
    MemoryBlock block;
#ifdef HSL_GDI_SYSTEM_BLOCKS
    if (bytes >= detail::kSystemBlockBytes) {
        detail::keeper().releaseAll();
        block.m_data = detail::mapSystemBlock(bytes, block.m_mapped);
        if (block.m_data == nullptr)
            block.m_mapped = 0;
    } else
#endif
        // calloc: heap memory is zeroed here, fresh pages are zero already.
        block.m_data = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (block.m_data != nullptr)
        block.m_size = bytes;
    return block;
}

}   // namespace gdi

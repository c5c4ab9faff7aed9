// SPDX-License-Identifier: MIT
// DuplicateBitmap copies through two memory device contexts, as a blit between screen-format contexts.
#include "bitmap_functions.h"

namespace kit {

namespace {

// A memory device context that is deleted on every road out.
class MemoryDc {
public:
    explicit MemoryDc(gdi::HDC reference) noexcept : m_dc(gdi::CreateCompatibleDC(reference)) {}
    ~MemoryDc() { gdi::DeleteDC(m_dc); }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    [[nodiscard]] gdi::HDC get() const noexcept { return m_dc; }

private:
    gdi::HDC m_dc;
};

// Puts the context's previous bitmap back before the context is deleted.
class Selection {
public:
    Selection(gdi::HDC dc, gdi::HBITMAP bitmap) noexcept : m_dc(dc), m_previous(gdi::SelectObject(dc, bitmap)) {}
    ~Selection()
    {
        if (ok())
            gdi::SelectObject(m_dc, m_previous);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    [[nodiscard]] bool ok() const noexcept { return m_previous != gdi::HBITMAP::Null; }

private:
    gdi::HDC m_dc;
    gdi::HBITMAP m_previous;
};

}   // namespace

gdi::HBITMAP DuplicateBitmap(gdi::HBITMAP source) noexcept
{
    gdi::BITMAP shape;
    if (gdi::GetObjectA(source, static_cast<int>(sizeof shape), &shape) == 0)
        return gdi::HBITMAP::Null;

    const MemoryDc from(gdi::HDC::Null);
    const MemoryDc to(from.get());
    if (from.get() == gdi::HDC::Null || to.get() == gdi::HDC::Null)
        return gdi::HBITMAP::Null;

    gdi::HBITMAP copy = gdi::HBITMAP::Null;
    bool copied = false;
    {
        const Selection sourceHeld(from.get(), source);
        if (!sourceHeld.ok())
            return gdi::HBITMAP::Null;   // held by another context, so it cannot be read
        // Compatible with the context that holds the source: the copy takes its format.
        copy = gdi::CreateCompatibleBitmap(from.get(), shape.bmWidth, shape.bmHeight);
        if (copy == gdi::HBITMAP::Null)
            return gdi::HBITMAP::Null;
        const Selection copyHeld(to.get(), copy);
        copied = copyHeld.ok()
                 && gdi::BitBlt(to.get(), 0, 0, shape.bmWidth, shape.bmHeight, from.get(), 0, 0, gdi::SRCCOPY);
    }
    if (!copied) {
        gdi::DeleteObject(copy);
        return gdi::HBITMAP::Null;
    }
    return copy;
}

bool IsGdiObject(std::uint32_t handle) noexcept { return gdi::GetObjectType(handle) != 0; }

}   // namespace kit

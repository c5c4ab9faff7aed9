// SPDX-License-Identifier: MIT
// Owners of GDI objects: each gives back its one object on every road out.
#pragma once

#include "gdi.h"

#include <utility>

namespace gdi {

// Holds one handle and frees it when it goes; moved, never copied. release()
// is the one place where ownership passes back to a raw handle.
template <class Handle, bool (*Free)(Handle) noexcept>
class Owned {
public:
    Owned() noexcept = default;
    explicit Owned(Handle handle) noexcept : m_handle(handle) {}
    Owned(Owned&& other) noexcept : m_handle(other.release()) {}
    Owned& operator=(Owned&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    [[nodiscard]] Handle get() const noexcept { return m_handle; }
    [[nodiscard]] explicit operator bool() const noexcept { return m_handle != Handle::Null; }
    [[nodiscard]] Handle release() noexcept { return std::exchange(m_handle, Handle::Null); }
    // Frees what it holds and takes `handle` instead.
    void reset(Handle handle = Handle::Null) noexcept
    {
        if (const Handle old = std::exchange(m_handle, handle); old != Handle::Null)
            Free(old);
    }

private:
    Handle m_handle = Handle::Null;
};

namespace detail {
// DeleteObject is overloaded; an owner needs one function per kind.
inline bool deleteBitmap(HBITMAP h) noexcept { return DeleteObject(h); }
inline bool deletePalette(HPALETTE h) noexcept { return DeleteObject(h); }
}   // namespace detail

using OwnedBitmap = Owned<HBITMAP, detail::deleteBitmap>;
using OwnedPalette = Owned<HPALETTE, detail::deletePalette>;
using OwnedDC = Owned<HDC, DeleteDC>;   // a memory device context

// A memory device context compatible with `reference` (Null: the screen); empty when none can be made.
[[nodiscard]] inline OwnedDC memoryDC(HDC reference = HDC::Null) noexcept
{
    return OwnedDC(CreateCompatibleDC(reference));
}

// A bitmap selected into a memory device context. When it goes it selects
// the context's previous bitmap back, so the bitmap is free again before
// either is deleted. Empty when the selection failed.
class Selection {
public:
    Selection() noexcept = default;
    Selection(HDC dc, HBITMAP bitmap) noexcept : m_dc(dc), m_previous(SelectObject(dc, bitmap)) {}
    Selection(Selection&& other) noexcept
        : m_dc(other.m_dc), m_previous(std::exchange(other.m_previous, HBITMAP::Null))
    {
    }
    Selection& operator=(Selection&& other) noexcept
    {
        undo();
        m_dc = other.m_dc;
        m_previous = std::exchange(other.m_previous, HBITMAP::Null);
        return *this;
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() { undo(); }

    [[nodiscard]] explicit operator bool() const noexcept { return m_previous != HBITMAP::Null; }

private:
    void undo() noexcept
    {
        if (const HBITMAP previous = std::exchange(m_previous, HBITMAP::Null); previous != HBITMAP::Null)
            SelectObject(m_dc, previous);
    }

    HDC m_dc = HDC::Null;
    HBITMAP m_previous = HBITMAP::Null;
};

// A palette selected into a device context, its previous palette selected
// back when it goes; empty when the selection failed.
class PaletteSelection {
public:
    PaletteSelection(HDC dc, HPALETTE palette) noexcept : m_dc(dc), m_previous(SelectPalette(dc, palette, false)) {}
    PaletteSelection(const PaletteSelection&) = delete;
    PaletteSelection& operator=(const PaletteSelection&) = delete;
    ~PaletteSelection()
    {
        if (m_previous != HPALETTE::Null)
            SelectPalette(m_dc, m_previous, false);
    }

    [[nodiscard]] explicit operator bool() const noexcept { return m_previous != HPALETTE::Null; }

private:
    HDC m_dc;
    HPALETTE m_previous;
};

}   // namespace gdi

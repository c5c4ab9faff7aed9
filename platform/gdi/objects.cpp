// SPDX-License-Identifier: MIT
// The handle table, device contexts, selection and deletion.
#include "objects.h"

#include "seam.h"

#include <limits>
#include <new>
#include <unordered_map>

namespace gdi {
namespace detail {
namespace {

// Keeps each bitmap, palette and device context in one map from handle to object, and carries out
// the calls that create contexts, select bitmaps and delete things. A call looks its handle up,
// checks the object's kind and whether it is stock or in use, and only then changes anything.
// Bitmaps record the context holding them and palettes count their selections; deletion depends on
// both staying right. Stock objects are made when first needed and live in the same map under a
// flag. Nothing is locked, so calls must come from one thread.
struct Table {
    // Made after the kept blocks, so gone before them: bitmaps still alive
    // at exit give their blocks back as the table goes.
    Table() noexcept { static_cast<void>(keptBlocks()); }

    // Pointers into an unordered_map survive the insertion of other objects, so a found object
    // stays valid until it is itself removed.
    std::unordered_map<std::uint32_t, Object> objects;
    // Handles are never reused, so a stale one can never name a newer object.
    // Numbering starts high so that small integers are never handles.
    std::uint32_t next = 0x10000;
    // 0 until made. A failed attempt leaves it 0, and the next call that needs the object tries
    // again.
    std::uint32_t stockBitmap = 0;
    std::uint32_t stockPalette = 0;
    std::uint64_t byteLimit = kDefaultBitmapByteLimit;
};

Table& table() noexcept
{
    static Table t;
    return t;
}

// Null both for an unknown handle and for an object of another kind, as all kinds share one range
// of numbers.
template <class T>
T* findAs(std::uint32_t handle) noexcept
{
    Object* object = findObject(handle);
    return object ? std::get_if<T>(&object->body) : nullptr;
}

// The flag keeps the object out of the live count and makes both DeleteObject calls refuse it.
std::uint32_t addStock(Object&& object) noexcept
{
    object.stock = true;
    return addObject(std::move(object));
}

std::uint32_t typeOf(const Object& object) noexcept
{
    if (const auto* dc = std::get_if<DeviceContext>(&object.body))
        return dc->memory ? OBJ_MEMDC : OBJ_DC;
    if (std::holds_alternative<Bitmap>(object.body))
        return OBJ_BITMAP;
    // Whatever is neither context nor bitmap is reported as a palette, so a further kind of object
    // would need its own test above.
    return OBJ_PAL;
}

// Live objects that are not stock, of one type or (0) of any.
std::size_t countLive(std::uint32_t objectType) noexcept
{
    std::size_t count = 0;
    // Memory contexts count under OBJ_MEMDC, not under OBJ_DC.
    for (const auto& entry : table().objects)
        count += !entry.second.stock && (objectType == 0 || typeOf(entry.second) == objectType) ? 1u : 0u;
    return count;
}

// Gives a context's palette back before the context goes.
void releasePalette(DeviceContext& dc) noexcept
{
    // A new context holds the stock palette without raising its count, so the count can be 0 here
    // and must not wrap below it.
    if (Palette* palette = findPalette(dc.palette); palette && palette->selections > 0)
        --palette->selections;
    dc.palette = 0;
}

}   // namespace

Object* findObject(std::uint32_t handle) noexcept
{
    if (handle == 0)
        return nullptr;
    auto& objects = table().objects;
    const auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

Bitmap* findBitmap(std::uint32_t handle) noexcept { return findAs<Bitmap>(handle); }
DeviceContext* findDC(std::uint32_t handle) noexcept { return findAs<DeviceContext>(handle); }
Palette* findPalette(std::uint32_t handle) noexcept { return findAs<Palette>(handle); }

std::uint32_t addObject(Object&& object) noexcept
{
    Table& t = table();
    // Stopping here keeps the counter from wrapping to 0, which means no handle, and on to numbers
    // already given out.
    if (t.next == std::numeric_limits<std::uint32_t>::max())
        return 0;
    try {
        const std::uint32_t handle = t.next;
        t.objects.emplace(handle, std::move(object));
        // Raised only after the insertion, so a failed one uses up no number.
        ++t.next;
        return handle;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Checks nothing itself: callers first make sure the object may go and undo its selections.
// Pointers to it are invalid afterwards.
void removeObject(std::uint32_t handle) noexcept { table().objects.erase(handle); }

std::uint32_t stockBitmap() noexcept
{
    Table& t = table();
    if (t.stockBitmap == 0) {
        try {
            Bitmap bitmap;
            bitmap.format = monochromeFormat();
            // The byte limit holds here too: with a limit of 0 set before the first memory
            // context, the stock bitmap and so that context cannot be made.
            if (allocateBitmap(bitmap, 1, 1))
                t.stockBitmap = addStock(Object{false, std::move(bitmap)});
        } catch (const std::bad_alloc&) {
        }
    }
    return t.stockBitmap;
}

std::uint32_t stockPalette() noexcept
{
    Table& t = table();
    if (t.stockPalette == 0) {
        try {
            Palette palette;
            palette.entries = {PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{255, 255, 255, 0}};
            t.stockPalette = addStock(Object{false, std::move(palette)});
        } catch (const std::bad_alloc&) {
        }
    }
    return t.stockPalette;
}

// The format and the section flag must be set beforehand, as the row length depends on both. On
// failure the width, height and stride stay as they were.
bool allocateBitmap(Bitmap& bitmap, std::int64_t width, std::int64_t height) noexcept
{
    if (width <= 0 || height <= 0 || width > std::numeric_limits<std::int32_t>::max()
        || height > std::numeric_limits<std::int32_t>::max())
        return false;
    // A monochrome row of 10 pixels takes (10 + 15) / 16 * 2 = 2 bytes, but 4 in a DIB section.
    const std::uint64_t stride = bitmap.section || bitmap.format.bitsPerPixel != 1
        ? dibStride(static_cast<std::uint32_t>(width), bitmap.format.bitsPerPixel)
        // Monochrome device-dependent rows are padded to two bytes only.
        : (static_cast<std::uint64_t>(width) + 15) / 16 * 2;
    // Callers get the stride as a signed 32-bit bmWidthBytes. A width of 600,000,000 at 32 bits
    // would need 2,400,000,000 bytes a row and is refused.
    if (stride > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    // Both factors are below 2^31, so the product cannot overflow 64 bits.
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
    if (bytes > table().byteLimit || bytes > std::numeric_limits<std::size_t>::max())
        return false;
    bitmap.pixels = PixelStorage::make(static_cast<std::size_t>(bytes), bitmap.section);
    if (!bitmap.pixels)
        return false;
    bitmap.width = static_cast<std::int32_t>(width);
    bitmap.height = static_cast<std::int32_t>(height);
    bitmap.stride = static_cast<std::size_t>(stride);
    return true;
}

}   // namespace detail

using namespace detail;

static HDC createCompatibleDC(HDC reference) noexcept
{
    // The reference only has to be a live context; its format has no influence on the new one.
    if (reference != HDC::Null && findDC(raw(reference)) == nullptr)
        return HDC::Null;
    const std::uint32_t bitmap = stockBitmap();
    const std::uint32_t palette = stockPalette();
    if (bitmap == 0 || palette == 0)
        return HDC::Null;
    return static_cast<HDC>(addObject(Object{false, DeviceContext{true, HWND::Null, bitmap, palette}}));
}

HDC CreateCompatibleDC(HDC reference) noexcept
{
    return observed("CreateCompatibleDC", {number(reference)}, [&] { return createCompatibleDC(reference); });
}

static bool deleteDC(HDC hdc) noexcept
{
    DeviceContext* dc = findDC(raw(hdc));
    if (dc == nullptr || !dc->memory)
        return false;
    // The bitmap becomes free to be selected elsewhere or deleted. The stock bitmap never records
    // a holder, so it fails this test and is left alone.
    if (Bitmap* bitmap = findBitmap(dc->bitmap); bitmap && bitmap->selectedInto == raw(hdc))
        bitmap->selectedInto = 0;
    // Must come before the removal, which destroys the context dc points to.
    releasePalette(*dc);
    removeObject(raw(hdc));
    return true;
}

bool DeleteDC(HDC hdc) noexcept
{
    return observed("DeleteDC", {number(hdc)}, [&] { return deleteDC(hdc); });
}

HDC GetDC(HWND window) noexcept
{
    const std::uint32_t palette = stockPalette();
    if (palette == 0)
        return HDC::Null;
    // Each call makes a new context, even for the same window, and each needs its own ReleaseDC.
    // It holds no bitmap, hence the 0.
    return static_cast<HDC>(addObject(Object{false, DeviceContext{false, window, 0, palette}}));
}

int ReleaseDC(HWND window, HDC hdc) noexcept
{
    DeviceContext* dc = findDC(raw(hdc));
    if (dc == nullptr || dc->memory || dc->window != window)
        return 0;
    releasePalette(*dc);
    removeObject(raw(hdc));
    return 1;
}

static HBITMAP selectBitmap(HDC hdc, HBITMAP hbm) noexcept
{
    DeviceContext* dc = findDC(raw(hdc));
    Object* object = findObject(raw(hbm));
    Bitmap* bitmap = findBitmap(raw(hbm));
    if (dc == nullptr || !dc->memory || bitmap == nullptr)
        return HBITMAP::Null;
    const std::uint32_t previous = dc->bitmap;
    // Tested before the in-use check below, which would otherwise refuse the bitmap because this
    // very context holds it.
    if (previous == raw(hbm))
        return hbm;
    // The last refusal; up to here nothing has changed, so a failed selection leaves the context
    // and both bitmaps as they were.
    if (!object->stock && bitmap->selectedInto != 0)
        return HBITMAP::Null;
    if (Bitmap* old = findBitmap(previous); old && old->selectedInto == raw(hdc))
        old->selectedInto = 0;
    // The stock bitmap may sit in many contexts at once, so no single holder is noted for it.
    if (!object->stock)
        bitmap->selectedInto = raw(hdc);
    dc->bitmap = raw(hbm);
    return static_cast<HBITMAP>(previous);
}

HBITMAP SelectObject(HDC hdc, HBITMAP hbm) noexcept
{
    return observed("SelectObject", {number(hdc), number(hbm)}, [&] { return selectBitmap(hdc, hbm); });
}

static bool deleteBitmap(HBITMAP hbm) noexcept
{
    const Object* object = findObject(raw(hbm));
    const Bitmap* bitmap = findBitmap(raw(hbm));
    // A bitmap found means the object was found too, so reading the stock flag after the null test
    // is valid.
    if (bitmap == nullptr || object->stock || bitmap->selectedInto != 0)
        return false;
    removeObject(raw(hbm));
    return true;
}

bool DeleteObject(HBITMAP hbm) noexcept
{
    return observed("DeleteObject", {number(hbm)}, [&] { return deleteBitmap(hbm); });
}

bool DeleteObject(HPALETTE hpal) noexcept
{
    const Object* object = findObject(raw(hpal));
    const Palette* palette = findPalette(raw(hpal));
    // A palette can be in several contexts, so it has a count instead of one holder and can go
    // only when that is 0.
    if (palette == nullptr || object->stock || palette->selections != 0)
        return false;
    removeObject(raw(hpal));
    return true;
}

std::uint32_t GetObjectType(std::uint32_t handle) noexcept
{
    const Object* object = findObject(handle);
    return object ? typeOf(*object) : 0;
}

static int describeBitmap(HBITMAP hbm, int bufferSize, BITMAP* out) noexcept
{
    const Bitmap* bitmap = findBitmap(raw(hbm));
    if (bitmap == nullptr || out == nullptr || bufferSize < kBitmapObjectSize)
        return 0;
    *out = BITMAP{};
    out->bmWidth = bitmap->width;
    out->bmHeight = bitmap->height;
    // The cast loses nothing, since allocateBitmap refuses longer rows.
    out->bmWidthBytes = static_cast<std::int32_t>(bitmap->stride);
    out->bmPlanes = 1;
    out->bmBitsPixel = bitmap->format.bitsPerPixel;
    // The memory still belongs to the bitmap; the pointer must not be used once that is deleted.
    out->bmBits = bitmap->section ? bitmap->pixels.get() : nullptr;
    return kBitmapObjectSize;
}

int GetObjectA(HBITMAP hbm, int bufferSize, BITMAP* out) noexcept
{
    return observed("GetObjectA", {number(hbm), bufferSize, out != nullptr},
                    [&] { return describeBitmap(hbm, bufferSize, out); });
}

COLORREF GetSysColor(int index) noexcept
{
    switch (index) {
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return RGB(0, 0, 0);
    case COLOR_BTNFACE:
        return RGB(192, 192, 192);
    // The same value as black window text, so the result does not tell an unknown index apart.
    default:
        return 0;
    }
}

std::size_t liveObjectCount() noexcept { return countLive(0); }
std::size_t liveObjectCount(std::uint32_t objectType) noexcept { return countLive(objectType); }

// Looked at only when pixels are allocated: bitmaps already made stay, and one of exactly this
// size is still allowed.
void setBitmapByteLimit(std::uint64_t bytes) noexcept { table().byteLimit = bytes; }
std::uint64_t bitmapByteLimit() noexcept { return table().byteLimit; }

}   // namespace gdi

// SPDX-License-Identifier: MIT
// The adjustment window.
#include "adjust_window.h"

#include "bar.h"
#include "bitmap_functions.h"
#include "center.h"
#include "file_dialog.h"
#include "picture.h"
#include "set_filter.h"
#include "slider.h"
#include "window.h"

#include <optional>

namespace app {

namespace {

// A slider's access to its own amount.
kit::TSlider::Binding bindingOf(int& amount)
{
    // The lambda keeps a reference to the caller's int, so that int must outlive the slider. An
    // empty optional only reads; a value is stored first, so the result is the amount after the
    // change.
    return [&amount](std::optional<int> value) {
        if (value)
            amount = *value;
        return amount;
    };
}

// The three sliders run the same re-render, with the values of the moment.
kit::TSlider::Action changeActionOf(MainVariables& v)
{
    // The int handed in is ignored. The amounts and the untouched copy are read through v at each
    // call, so a picture loaded after the slider was made is the one rendered.
    return [&v](int) { APPLYSETFILTER(*v.oBmp, gdi::raw(v.hBmpOrg), v.cFile, v.nSat, v.nLig, v.nHue); };
}

kit::TSlider* newSlider(MainVariables& v, int top, int& amount, int nMin, int nMax)
{
    return kit::TSlider::New({.top = top, .left = 0, .bSetGet = bindingOf(amount), .lHorizontal = true,
                              .nMin = nMin, .nMax = nMax, .lExact = false, .bChange = changeActionOf(v),
                              .width = 300, .height = 30, .lPixel = true, .lUpdate = true});
}

}   // namespace

void buildWindow(MainVariables& v)
{
    // Zero is the middle of all three slider ranges and means no change; it is set before the
    // sliders get their bindings to these amounts.
    v.nHue = 0;
    v.nSat = 0;
    v.nLig = 0;

    v.oWnd = kit::TWindow::New({.top = 0, .left = 0, .bottom = 35, .right = 50,
                                .cTitle = "Filter HUE, Saturation and LIghtness", .lSysMenu = true,
                                .lCaption = true, .lMin = true, .lMax = true, .lPixel = false});
    v.oBar = kit::TBar::New({.oWnd = v.oWnd, .nBtnWidth = 48, .nBtnHeight = 48, .l3D = false, .lGradient = false});
    // The picture control and the sliders are still null here. The action reads them through v
    // only when it runs, and the lines below set them before MAIN activates the window.
    kit::TBtnBmp::NewBar({.bAction = [&v](kit::TBtnBmp&) { loadPicture(v); }, .lGroup = false, .oBar = v.oBar,
                          .lAdjust = false, .lPressed = false, .cCaption = "File", .lTransparent = false});
    v.oBmp = kit::TBitmap::New({.top = 50, .left = 0, .width = 300, .height = 300, .cFile = v.cFile,
                                .lNoBorder = true, .oWnd = v.oWnd, .lScroll = true, .lStretch = false,
                                .lUpdate = false, .lPixel = true});
    // The picture ends at 50 + 300 = 350, and the sliders, 30 high, start at 360 in steps of 40,
    // which leaves 10 pixels between neighbours.
    v.oSHue = newSlider(v, 360, v.nHue, -180, 180);
    v.oSSat = newSlider(v, 400, v.nSat, -100, 100);
    v.oSLig = newSlider(v, 440, v.nLig, -100, 100);

    kit::WNDCENTER(v.oWnd->hWnd());
}

void loadPicture(MainVariables& v)
{
    // Frees the previous picture's copy while its handle is still known; the duplicate below
    // overwrites it.
    if (kit::IsGdiObject(v.hBmpOrg))
        gdi::DeleteObject(v.hBmpOrg);
    v.cFile = kit::cGetFile("*.bmp");
    v.oBmp->LoadBMP(v.cFile);
    // Taken before any filter touches the new picture, because every later render starts from this
    // copy.
    v.hBmpOrg = kit::DuplicateBitmap(v.oBmp->hBitmap);
    // All three amounts go to 0 before the first slider is set, so a render started by a slider
    // would not mix old and new amounts.
    v.nHue = 0;
    v.nLig = 0;
    v.nSat = 0;
    v.oSHue->Set(v.nHue);
    v.oSSat->Set(v.nSat);
    v.oSLig->Set(v.nLig);
    v.oWnd->Update();
}

void MAIN()
{
    MainVariables v;
    buildWindow(v);
    v.oWnd->Activate();
    gdi::DeleteObject(v.hBmpOrg);
}

void APPLYSETFILTER(kit::TBitmap& oBmp, std::uint32_t hBmpOrg, const std::string& /*cFile*/, int nSat, int nLig,
                    int nHue)
{
    // Without a loaded picture there is nothing to render from, and the shown bitmap must not be
    // deleted.
    if (gdi::GetObjectType(hBmpOrg) != gdi::OBJ_BITMAP)
        return;
    // The filter works in place, so each render starts from a fresh duplicate. Otherwise amounts
    // would pile up: 10 and then 20 would show as 30.
    gdi::DeleteObject(oBmp.hBitmap);
    oBmp.hBitmap = kit::DuplicateBitmap(static_cast<gdi::HBITMAP>(hBmpOrg));
    // Moves the slider's -180 to 180 to 180 to 540, so the shift is never negative: -90 becomes
    // 270, and 0 becomes 360, one full turn.
    nHue += 360;
    // The device context is taken before the bitmap is read, in argument order.
    const gdi::HDC dc = oBmp.GetDC();
    filter::SETFILTER(gdi::raw(dc), gdi::raw(oBmp.hBitmap), nSat, nLig, nHue);
    oBmp.Refresh();
    oBmp.ReleaseDC();
}

}   // namespace app

// SPDX-License-Identifier: MIT
// The adjustment window: the start function, the "File" action and the re-render on slider change.
#pragma once

#include "gdi.h"

#include <cstdint>
#include <string>

namespace kit {
class TBar;
class TBitmap;
class TSlider;
class TWindow;
}   // namespace kit

namespace app {

// MAIN's variables, the whole state of the adjustment window. One set lives
// for one run of MAIN; every action refers to this set, never to copies.
struct MainVariables {
    kit::TBar* oBar = nullptr;
    kit::TWindow* oWnd = nullptr;
    std::string cFile;
    int nHue = 0;
    int nSat = 0;
    int nLig = 0;
    gdi::HBITMAP hBmpOrg = gdi::HBITMAP::Null;   // the untouched copy, MAIN's to delete
    kit::TBitmap* oBmp = nullptr;
    kit::TSlider* oSHue = nullptr;
    kit::TSlider* oSSat = nullptr;
    kit::TSlider* oSLig = nullptr;
};

// MAIN up to the message loop: the amounts set to 0, the window built with its
// controls and actions, and centred on the desktop. The window is still hidden.
void buildWindow(MainVariables& v);

// The "File" button's action.
void loadPicture(MainVariables& v);

// The start function: builds the window, runs it until it is closed, then
// deletes the untouched copy.
void MAIN();

// Re-renders the picture control from the untouched copy through the colour
// filter. cFile is passed along and not used.
void APPLYSETFILTER(kit::TBitmap& oBmp, std::uint32_t hBmpOrg, const std::string& cFile, int nSat, int nLig,
                    int nHue);

}   // namespace app

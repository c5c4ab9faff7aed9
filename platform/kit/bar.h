// SPDX-License-Identifier: MIT
// The kit's button bar and its buttons.
#pragma once

#include "gdi.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kit {

class TBtnBmp;
class TWindow;

class TBar : public QWidget {
public:
    enum class Placement : std::uint8_t { Top };

    struct Options {
        TWindow* oWnd = nullptr;   // null: no bar is made
        int nBtnWidth = 28;
        int nBtnHeight = 28;
        bool l3D = false;                       // FIXME: accepted, not drawn: every bar is flat
        Placement placement = Placement::Top;   // the only placement there is
        bool lGradient = false;                 // FIXME: accepted, not drawn: every bar is one flat grey
    };

    // A flat strip along the top of the window's client area, over its full width.
    static TBar* New(const Options& options);

    [[nodiscard]] int nBtnWidth() const noexcept { return m_btnWidth; }
    [[nodiscard]] int nBtnHeight() const noexcept { return m_btnHeight; }
    [[nodiscard]] const std::vector<TBtnBmp*>& buttons() const noexcept { return m_buttons; }

    // The bar's client area, the parent of its buttons (the border clips them).
    [[nodiscard]] QWidget* client() const noexcept { return m_client; }

    // Back to x -1, y -1 over the window's client width + 2, height kept.
    void fitToWindow();

    void addButton(TBtnBmp* button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBar(TWindow& window, const Options& options);

    int m_btnWidth;
    int m_btnHeight;
    QWidget* m_client;
    std::vector<TBtnBmp*> m_buttons;
};

class TBtnBmp : public QWidget {
public:
    struct Options {
        std::function<void(TBtnBmp&)> bAction{};
        bool lGroup = false;             // accepted, no effect: buttons follow each other without a gap
        TBar* oBar = nullptr;            // null: no button is made
        bool lAdjust = false;            // accepted, no effect: a button shows its caption, no picture to fit
        std::function<bool()> bWhen{};   // the enabling condition; empty: always enabled
        bool lPressed = false;           // drawn pressed from the start
        std::string cCaption{};
        bool lBorder = true;
        bool lTransparent = false;       // accepted, no effect: the face is always painted
    };

    // Placed after the bar's last button.
    static TBtnBmp* NewBar(const Options& options);

    // Runs the action with this button unless it is still running; a false
    // enabling condition only beeps.
    void Click();

    std::function<void(TBtnBmp&)> bAction;
    std::function<bool()> bWhen;
    bool lProcessing = false;
    bool lPressed = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TBtnBmp(TBar& bar, const Options& options);

    std::string m_caption;
    bool m_border;
    bool m_mouseDown = false;
    int m_keyDown = 0;   // the Enter or Space key held, 0 for none
};

}   // namespace kit

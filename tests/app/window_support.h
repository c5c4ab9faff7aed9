// SPDX-License-Identifier: MIT
// The adjustment window as MAIN builds it, with the means to drive it as a user does:
// the "File" button and its dialog, the sliders by mouse and keys, and the objects it holds.
#pragma once

#include "adjust_window.h"
#include "gdi_support.h"
#include "picture_support.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class QTimer;

namespace apptest {

// How the user answers the open-file dialog.
enum class Answer {
    Type,           // types the path into the file box and presses Enter
    Escape,         // presses Escape in the file box
    MissingFolder,  // types the path, answers the warning, then presses Escape
};

// What the dialog did while it was answered.
struct DialogReport {
    bool opened = false;
    QString title;
    bool warned = false;       // a message box came up over the dialog
    bool stayedOpen = false;   // the dialog was still open after the warning
};

// Runs `step` with the modal widget (other than `after`) that the next call
// opens. The caller deletes the watcher when that call has returned.
QTimer* whenModalOpens(std::function<void(QWidget*)> step, QWidget* after = nullptr);

// What the widget's window has put on the screen where the widget is, once
// pending events have been handled: unlike a fresh grab(), a change that asks
// for no repaint stays unseen.
QImage onScreen(QWidget* widget);

// Answers an open-file dialog as the user would.
void answerFileDialog(QWidget* modal, Answer answer, const std::string& path, DialogReport& report);

// Makes bitmaps above `bytes` fail for as long as it lives, as when memory runs out.
class BitmapByteLimit {
public:
    explicit BitmapByteLimit(std::uint64_t bytes) : m_before(gdi::bitmapByteLimit()) { gdi::setBitmapByteLimit(bytes); }
    ~BitmapByteLimit() { gdi::setBitmapByteLimit(m_before); }
    BitmapByteLimit(const BitmapByteLimit&) = delete;
    BitmapByteLimit& operator=(const BitmapByteLimit&) = delete;

private:
    std::uint64_t m_before;
};

class AppWindowTest : public ::testing::Test {
protected:
    AppWindowTest();
    // What MAIN does once the window has closed, then the leak check.
    ~AppWindowTest() override;
    void SetUp() override;

    // Clicks "File" and answers its dialog; `whileOpen` runs first, once the dialog is open.
    DialogReport useFile(Answer answer, const std::string& path = {}, const std::function<void()>& whileOpen = {});
    DialogReport load(const std::string& name) { return useFile(Answer::Type, file(name)); }

    // A file in the test's own folder.
    [[nodiscard]] std::string file(const std::string& name) const;
    void writeBmp(const std::string& name, const std::vector<std::uint8_t>& bytes);

    // Mouse events through the window, as the platform delivers them: the
    // pressed widget keeps the mouse until the release, wherever that is.
    // x is along the slider; y is the middle of the thumb.
    void press(const kit::TSlider* slider, int x);
    void moveTo(QPoint inWindow);
    void releaseAt(QPoint inWindow);
    [[nodiscard]] static QPoint onSlider(const kit::TSlider* slider, int x);
    // Press on the thumb where it stands, drag it to x and let go there.
    void drag(kit::TSlider* slider, int x);
    void click(kit::TSlider* slider, int x);
    // Gives the slider the focus and types the key `times` times.
    void keys(kit::TSlider* slider, int key, int times = 1);

    // The picture control's scroll bars.
    void scrollPicture(QPoint to);
    [[nodiscard]] QPoint scrollPosition() const;

    [[nodiscard]] gdi::Pixels shown() const;
    [[nodiscard]] gdi::Pixels untouched() const;
    // The untouched copy through the filter once, with the amounts held now.
    [[nodiscard]] std::vector<std::uint32_t> expectedNow() const;
    // Bitmaps alive beyond those alive when the test began.
    [[nodiscard]] std::size_t bitmapsAlive() const;
    [[nodiscard]] std::vector<kit::TSlider*> sliders() const { return {m_v.oSHue, m_v.oSSat, m_v.oSLig}; }

    QTemporaryDir m_dir;
    std::size_t m_liveAtStart;
    std::size_t m_bitmapsAtStart;
    app::MainVariables m_v;
    int m_changes = 0;   // change actions run, by any slider
};

}   // namespace apptest

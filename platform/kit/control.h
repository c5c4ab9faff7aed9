// SPDX-License-Identifier: MIT
// What a window needs of the controls it holds, and the kit's default parent.
#pragma once

#include <QWidget>

namespace kit {

// A control that a window keeps in its control list.
class Control {
public:
    virtual ~Control() = default;
    [[nodiscard]] virtual QWidget* widget() noexcept = 0;
    bool lUpdate = false;   // whether the window's Update repaints it
};

// A window that keeps a control list (the window's Update walks it).
class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual void addControl(Control* control) = 0;
};

// The parent a control gets when it is made without one: the window made last.
[[nodiscard]] QWidget* defaultParent() noexcept;
// May throw std::bad_alloc: Qt allocates the record behind the first guarded pointer to a widget.
void setDefaultParent(QWidget* window);

// Adds the control to its parent's control list when the parent keeps one.
void attachControl(QWidget* parent, Control* control);

}   // namespace kit

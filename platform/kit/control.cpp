// SPDX-License-Identifier: MIT
// The kit's default parent and control registration.
#include "control.h"

#include <QPointer>

namespace kit {

namespace {
QPointer<QWidget>& defaultParentSlot() noexcept
{
    static QPointer<QWidget> window;
    return window;
}
}   // namespace

QWidget* defaultParent() noexcept { return defaultParentSlot().data(); }

void setDefaultParent(QWidget* window) { defaultParentSlot() = window; }

void attachControl(QWidget* parent, Control* control)
{
    if (auto* host = dynamic_cast<ControlHost*>(parent))
        host->addControl(control);
}

}   // namespace kit

// SPDX-License-Identifier: MIT
// Runs the adjustment window's tests inside the kit, set up as the tool sets it up, offscreen.
#include "application.h"

#include "modal_watchdog.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const kit::Application kit;
    kittest::watchModalDialogs();
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
// The tool's entry point: sets up the kit and runs the adjustment window.
#include "adjust_window.h"

#include "application.h"

// The command line is deliberately not read: a file named on it is not opened.
int main()
{
    const kit::Application kit;
    app::MAIN();
    return 0;
}

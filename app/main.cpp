// SPDX-License-Identifier: MIT
// The tool's entry point: sets up the kit and runs the adjustment window.
#include "adjust_window.h"

#include "application.h"

// The command line is deliberately not read: a file named on it is not opened.
int main()
{
    const kit::Application kit("to try it on a virtual X server: bash scripts/install-deps.sh && "
                               "xvfb-run -s '-screen 0 1024x768x24' bash scripts/run.sh");
    app::MAIN();
    return 0;
}

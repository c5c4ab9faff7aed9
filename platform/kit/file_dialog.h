// SPDX-License-Identifier: MIT
// The kit's open-file dialog.
#pragma once

#include <string>

namespace kit {

// Shows the modal "Select the file" dialog over the active window, its file
// box pre-filled with `mask` and `mask` as its one filter. Accepts a name
// whose folder exists even when the file does not; adds no extension and
// leaves the current folder alone. Returns the full path, or "" when the
// dialog is cancelled or fails.
[[nodiscard]] std::string cGetFile(const std::string& mask);

}   // namespace kit

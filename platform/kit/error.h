// SPDX-License-Identifier: MIT
// The kit's run-time error handler: the report file, the error dialog and the end of a run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace kit {

enum class ErrorAnswer : std::uint8_t { Quit, Retry, Default };

struct RuntimeError {
    std::string description;   // one line: what went wrong
    std::string operation;     // details, each on a line of its own after a leading line break
    bool canRetry = false;     // the failing operation can be run again
    bool canDefault = false;   // the failing operation can go on with a default result
};

// The text written to "Error.log".
[[nodiscard]] std::string errorReport(const RuntimeError& error);

// Writes the report, shows the error dialog and returns Retry or Default.
// Quit, closing the dialog otherwise, or Retry while no message loop runs end
// the run with exit code 1 and do not return.
ErrorAnswer raiseError(const RuntimeError& error);

// Runs an action attached to a control. An exception escaping it is reported
// and never reaches Qt's event loop: Retry runs the action again, Default
// drops the rest of it.
void runAction(const std::function<void()>& action) noexcept;

// Ends the process at once: no window is destroyed and nothing after the
// caller runs. Output buffers are flushed first.
[[noreturn]] void endRun(int exitCode) noexcept;

// Whether the main message loop runs (Retry needs one to go back to).
[[nodiscard]] bool messageLoopRunning() noexcept;

// Marks the main message loop as running for its scope.
class MessageLoopScope {
public:
    MessageLoopScope() noexcept;
    ~MessageLoopScope();
    MessageLoopScope(const MessageLoopScope&) = delete;
    MessageLoopScope& operator=(const MessageLoopScope&) = delete;
};

// Called by each kit class as it makes its window. Raises "Cannot create
// window or control" when the window cannot be made; returns once it can be
// made, or when the user chose Default (the kit then goes on with it anyway).
void checkWindowCreation(std::string_view kitClass, std::string_view caption);

// Numeric division as the handler answers it: by zero it yields 0,
// unreported. Every division of the kit whose divisor can be zero goes through this.
template <class T>
    requires std::is_arithmetic_v<T>
[[nodiscard]] constexpr T divide(T a, T b) noexcept
{
    if (b == 0)
        return 0;
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        // The lowest value by -1 would trap; wrapped round, as the hardware's negation does.
        if (b == -1)
            return static_cast<T>(std::make_unsigned_t<T>{0} - static_cast<std::make_unsigned_t<T>>(a));
    }
    return a / b;
}

// Seams for tests only.
namespace testing {
// The next `count` window creations fail with this system message.
void failWindowCreations(int count, std::string systemError);
// Answers every error dialog with `answer` instead of showing it; nullopt shows it again.
void answerErrors(std::optional<ErrorAnswer> answer);
}   // namespace testing

}   // namespace kit

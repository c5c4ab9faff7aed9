// SPDX-License-Identifier: MIT
// A seam for tests: the calls a piece of code makes, in order, with their
// arguments and results; and calls made to fail on purpose. It covers the
// calls of a bitmap pass (memory contexts, selection, deletion, description,
// DIB sections, BitBlt). Nothing is recorded or failed unless a test asks.
#pragma once

#include "gdi.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gdi::testing {

// Handles as their numbers, flags as 0 or 1, pointers as 0 (null) or 1.
// CreateDIBSection's arguments are its context, every field of the header
// in declaration order, the colour table's length, the usage, the bits
// pointer, the section and the offset.
struct Call {
    std::string_view name;
    std::vector<std::int64_t> args;
    std::int64_t result = 0;
    friend bool operator==(const Call&, const Call&) = default;
};

// Starts a fresh record; stopRecording() ends it and gives it back.
void startRecording();
[[nodiscard]] std::vector<Call> stopRecording();

// The call of `name` after `skip` more calls of it fails: it does nothing
// and gives what the call gives on failure (Null, false or 0). One failure
// is armed at a time; clearFailure() disarms it.
void failCall(std::string_view name, int skip = 0) noexcept;
void clearFailure() noexcept;

}   // namespace gdi::testing

namespace gdi::detail {

[[nodiscard]] bool observing() noexcept;
// True when this call is the one to fail; counts the call either way.
[[nodiscard]] bool failsNow(std::string_view name) noexcept;
void record(std::string_view name, std::initializer_list<std::int64_t> args, std::int64_t result) noexcept;

template <class T>
[[nodiscard]] constexpr std::int64_t number(T value) noexcept
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value));
    else
        return static_cast<std::int64_t>(value);
}

// Runs one public call under the seam: failed on purpose, or run and recorded.
template <class Body>
[[nodiscard]] auto observed(std::string_view name, std::initializer_list<std::int64_t> args, Body body) noexcept
{
    using Result = decltype(body());
    if (!observing())
        return body();
    if (failsNow(name)) {
        record(name, args, 0);
        return Result{};
    }
    const Result result = body();
    record(name, args, number(result));
    return result;
}

}   // namespace gdi::detail

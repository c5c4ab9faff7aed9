// SPDX-License-Identifier: MIT
// The test seam's state: one record and one armed failure for the thread that runs the tool.
#include "seam.h"

#include <new>
#include <string>

namespace gdi {
namespace {

struct SeamState {
    bool recording = false;
    std::vector<testing::Call> calls;
    std::string failing;   // empty: no failure armed
    int skip = 0;
};

SeamState& seam() noexcept
{
    static SeamState state;
    return state;
}

}   // namespace

namespace testing {

void startRecording()
{
    seam().calls.clear();
    seam().recording = true;
}

std::vector<Call> stopRecording()
{
    seam().recording = false;
    return std::move(seam().calls);
}

void failCall(std::string_view name, int skip) noexcept
{
    try {
        seam().failing = name;
        seam().skip = skip;
    } catch (const std::bad_alloc&) {
        seam().failing.clear();
    }
}

void clearFailure() noexcept { seam().failing.clear(); }

}   // namespace testing

namespace detail {

bool observing() noexcept { return seam().recording || !seam().failing.empty(); }

bool failsNow(std::string_view name) noexcept
{
    SeamState& s = seam();
    if (s.failing != name)
        return false;
    if (s.skip-- > 0)
        return false;
    s.failing.clear();
    return true;
}

void record(std::string_view name, std::initializer_list<std::int64_t> args, std::int64_t result) noexcept
{
    SeamState& s = seam();
    if (!s.recording)
        return;
    try {
        s.calls.push_back({name, std::vector<std::int64_t>(args), result});
    } catch (const std::bad_alloc&) {
        s.recording = false;   // a record with a gap would mislead
    }
}

}   // namespace detail
}   // namespace gdi

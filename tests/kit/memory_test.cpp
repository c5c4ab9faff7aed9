// SPDX-License-Identifier: MIT
// Memory running out inside the kit: what can throw reaches the error handler,
// and what promises not to throw does not allocate. A binary of its own, since
// it replaces the global allocator.
#include "control.h"
#include "error.h"
#include "error_support.h"
#include "window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Allocations of this thread still to refuse; negative: every one.
thread_local int t_refusals = 0;

void* allocate(std::size_t size)
{
    if (t_refusals != 0) {
        if (t_refusals > 0)
            --t_refusals;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Refuses this thread's next `count` allocations (every one when negative)
// for as long as it lives.
class RefusedAllocations {
public:
    explicit RefusedAllocations(int count = -1) noexcept { t_refusals = count; }
    ~RefusedAllocations() { t_refusals = 0; }
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;
};

class OutOfMemory : public kittest::ErrorTest {
protected:
    void TearDown() override
    {
        m_window.reset();
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }

    const std::size_t m_liveAtStart = gdi::liveObjectCount();
    // Fresh, so that it has no handle number yet.
    std::unique_ptr<kit::TWindow> m_window{kit::TWindow::New({.bottom = 10, .right = 10, .cTitle = "Short"})};
};

TEST_F(OutOfMemory, FirstDeviceContextOfAWindowReachesTheErrorHandler)
{
    kit::testing::answerErrors(kit::ErrorAnswer::Default);
    bool returned = false;
    kit::runAction([&] {
        const RefusedAllocations refused(1);
        (void)m_window->GetDC();
        returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(log(), "Error description: Not enough memory\nOperation:\n");
    EXPECT_EQ(m_window->nPaintCount, 0);
    EXPECT_EQ(m_window->hDC, gdi::HDC::Null);
    // With memory back the same call works.
    EXPECT_NE(m_window->GetDC(), gdi::HDC::Null);
    m_window->ReleaseDC();
}

TEST_F(OutOfMemory, GivingTheDeviceContextBackAllocatesNothing)
{
    ASSERT_NE(m_window->GetDC(), gdi::HDC::Null);
    ASSERT_NE(m_window->GetDC(), gdi::HDC::Null);
    {
        const RefusedAllocations refused;
        m_window->ReleaseDC();
        m_window->ReleaseDC();
        m_window->ReleaseDC();   // unmatched: ignored
    }
    EXPECT_EQ(m_window->nPaintCount, 0);
    EXPECT_EQ(m_window->hDC, gdi::HDC::Null);
}

TEST_F(OutOfMemory, DefaultParentThatCannotBeKeptThrows)
{
    QWidget fresh;   // no guarded pointer has watched it yet
    {
        const RefusedAllocations refused;
        EXPECT_THROW(kit::setDefaultParent(&fresh), std::bad_alloc);
    }
    kit::setDefaultParent(nullptr);
}

// Out of memory the description itself cannot be made: the run ends as after Quit.
TEST_F(OutOfMemory, HandlerThatCannotDescribeTheFailureEndsTheRunWithExitCodeOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const RefusedAllocations refused(1);
            kit::runAction([] { throw std::bad_alloc(); });
            std::exit(0);   // reached only when the run was not ended
        },
        ::testing::ExitedWithCode(1), "");
}

}   // namespace

// The whole binary allocates through here. Every plain form is replaced, so
// that a sanitizer sees matching allocations and releases throughout.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

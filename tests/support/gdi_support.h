// SPDX-License-Identifier: MIT
// What the test binaries share about the GDI layer: a fixture that fails a
// test that ends with more or fewer live objects than it began with.
// Bitmaps are read back with gdi::readPixels.
#pragma once

#include "gdi.h"
#include "pixels.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace testsupport {

template <class Base = ::testing::Test>
class LeakChecked : public Base {
protected:
    void TearDown() override { EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart) << "GDI objects alive"; }
    std::size_t m_liveAtStart = gdi::liveObjectCount();
};
using GdiLeakCheck = LeakChecked<>;

}   // namespace testsupport

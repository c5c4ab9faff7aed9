// SPDX-License-Identifier: MIT
// The adjustment window built by MAIN's building steps, driven with real events.
#include "adjust_window.h"

#include "bar.h"
#include "picture.h"
#include "slider.h"
#include "window.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AdjustWindowTest : public ::testing::Test {
protected:
    AdjustWindowTest() { app::buildWindow(m_v); }
    ~AdjustWindowTest() override
    {
        delete m_v.oWnd;
        gdi::DeleteObject(m_v.hBmpOrg);
        EXPECT_EQ(gdi::liveObjectCount(), m_liveAtStart);
    }

    std::size_t m_liveAtStart = gdi::liveObjectCount();
    app::MainVariables m_v;
};

TEST_F(AdjustWindowTest, Builds)
{
    EXPECT_NE(m_v.oWnd, nullptr);
}

}   // namespace

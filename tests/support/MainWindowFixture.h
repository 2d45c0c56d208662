// A fixture for tests of the main window: a settings store of its own for the whole test, the
// window the test's SetUp makes (after mainwindowstate::start()), and after each test the window
// closed and the state left clean for the next.
#pragma once

#include "shell/frmMain.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/TempSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>

class MainWindowFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        main_.reset();
        mainwindowstate::leave();
    }
    frmMain &m() { return *main_; }

    TempSettingsStore temp;
    std::unique_ptr<frmMain> main_;
};

// The oscillogram window over the recording kernels, with a settings store of its own. SetUp gives
// the test a fresh view host to fill in; TearDown closes the window and puts the host and the
// library's kernels back.
#pragma once

#include "tests/support/TempSettingsStore.h"
#include "tests/views/signal/signalFixture.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"

#include <memory>

class SignalWindowFixture : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        store = std::make_unique<TempSettingsStore>();
        signalview::signalViewHost() = signalview::defaultSignalViewHost();
        signalview::signalKernels() = fakeKernels();
    }
    void TearDown() override
    {
        view.reset();
        signalview::signalViewHost() = signalview::defaultSignalViewHost();
        signalview::signalKernels() = signalview::libraryKernels();
        store.reset();
        SignalStateTest::TearDown();
    }

    std::unique_ptr<TempSettingsStore> store;
    std::unique_ptr<frmViewSignal> view;
};

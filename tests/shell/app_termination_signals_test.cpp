/*
 * Raises real SIGTERM and SIGHUP in the test process and checks that they arrive as a Qt signal
 * through the event loop.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <QSignalSpy>

#include "model_fakes.h"
#include "shell/termination_signals.h"

namespace perchlight::testing {
namespace {

TEST(TerminationSignals, ASessionEndingBecomesAnOrdinaryQuitOnTheMainThread) {
    ensureApplication();
    // Must exist before the raises, because the default action of both signals ends the process.
    TerminationSignals signals_;
    QSignalSpy requested(&signals_, &TerminationSignals::terminationRequested);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_TRUE(requested.wait(2000));
    // Both bytes are drained by one wake-up.
    QCoreApplication::processEvents();
    EXPECT_GE(requested.count(), 1);
}

}  // namespace
}  // namespace perchlight::testing

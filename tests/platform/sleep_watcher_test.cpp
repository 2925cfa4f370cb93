/*
 * Runs LogindSleepWatcher on a private bus against a fake logind manager that grants, refuses or
 * ignores requests for a delay inhibitor. The fake's slots run on the answering thread, while the
 * test spins its own event loop until replies and signals have reached the watcher. A test sets
 * the fake's behaviour before the service name is registered, since the watcher asks for an
 * inhibitor as soon as it finds logind.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include "platform/sleep_watcher.h"
#include "event_loop.h"
#include "log_capture.h"
#include "private_bus_test.h"

using namespace perchlight;
using perchlight::testing::LogCapture;

// logind's manager handing out delay inhibitors, refusing them, or taking
// every question and never answering.
class FakeSleepManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // QtDBus fills in the trailing QDBusMessage itself; a caller sees four strings. On refusal or
    // silence the returned descriptor is not sent, as the call is already answered or marked as
    // delayed.
    QDBusUnixFileDescriptor Inhibit(const QString&, const QString&, const QString&, const QString&,
                                    const QDBusMessage& message) {
        // Counted before the branches, so a refused or unanswered request counts too.
        ++asked;
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not for this user"));
            return {};
        }
        if (silent) {
            message.setDelayedReply(true);
            return {};
        }
        int ends[2];
        if (::pipe(ends) != 0) return {};
        // The object duplicates the descriptor, so both pipe ends are closed here; otherwise each
        // request would leak two.
        QDBusUnixFileDescriptor inhibitor(ends[0]);  // takes a copy
        ::close(ends[0]);
        ::close(ends[1]);
        return inhibitor;
    }

public:
    // Atomic because the test sets and reads these on its own thread while Inhibit uses them on
    // the answering one.
    std::atomic<bool> silent = false;
    std::atomic<bool> refuse = false;
    std::atomic<int> asked = 0;
};

namespace {

class LogindSleepWatcherTest : public PrivateBusTest {
protected:
    LogindSleepWatcherTest() : PrivateBusTest("sleep") {}

    void startLogind(bool silent) {
        manager.silent = silent;
        startAnswering({&manager});
        // The object goes first, so whoever sees the name can already call it.
        ASSERT_TRUE(server().registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server().registerService("org.freedesktop.login1"));
    }

    void announceSleep(bool goingToSleep) {
        QDBusMessage signal =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << goingToSleep;
        server().send(signal);
    }

    FakeSleepManager manager;
};

}  // namespace

TEST_F(LogindSleepWatcherTest, HoldsAnInhibitorWhileAwakeAndLetsItGoForSleep) {
    startLogind(false);
    LogindSleepWatcher watcher(*client);
    ASSERT_TRUE(watcher.isConnected());
    ASSERT_TRUE(spinUntil([&] { return watcher.holdsInhibitor(); }));

    std::vector<std::string> reports;
    bool heldWhileSleepHandled = false;
    QObject::connect(&watcher, &SleepNotifier::willSleep, [&] {
        reports.push_back("sleep");
        // Recorded inside the handler: by the time the test looks again, the inhibitor has been
        // let go.
        heldWhileSleepHandled = watcher.holdsInhibitor();
    });
    QObject::connect(&watcher, &SleepNotifier::didWake, [&] { reports.push_back("wake"); });
    announceSleep(true);
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 1; }));
    EXPECT_TRUE(heldWhileSleepHandled);
    EXPECT_FALSE(watcher.holdsInhibitor());
    announceSleep(false);
    // Waits for both, since the new inhibitor comes with a later reply than the wake signal.
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 2 && watcher.holdsInhibitor(); }));
    EXPECT_EQ(reports, (std::vector<std::string>{"sleep", "wake"}));
    // One request at the start and one after waking.
    EXPECT_EQ(manager.asked, 2);
}

TEST_F(LogindSleepWatcherTest, ALogindThatNeverAnswersHoldsNothingUp) {
    startLogind(true);
    const auto started = std::chrono::steady_clock::now();
    LogindSleepWatcher watcher(*client);
    // The constructor must return without waiting for the reply, which never comes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    ASSERT_TRUE(spinUntil([&] { return manager.asked == 1; }));
    EXPECT_FALSE(watcher.holdsInhibitor());
}

// A logind that refuses the delay is warned about with its answer, since
// the timers may then pause too late; no logind at all (no word of sleep
// ever comes) is no fault to warn about.
TEST_F(LogindSleepWatcherTest, ARefusedDelayIsWarnedAboutAndNoLogindIsNot) {
    LogCapture log;
    {
        LogindSleepWatcher watcher(*client);
        // The condition never holds, so this spins the full 300 ms and gives a late warning time
        // to appear.
        spinUntil([] { return false; }, 300);
    }
    EXPECT_TRUE(log.texts("perchlight.platform", QtWarningMsg).empty());

    manager.refuse = true;
    startLogind(false);
    LogindSleepWatcher watcher(*client);
    ASSERT_TRUE(spinUntil([&] { return !log.texts("perchlight.platform", QtWarningMsg).empty(); }));
    EXPECT_TRUE(log.has("too late", "org.freedesktop.DBus.Error.AccessDenied", "Not for this user"));
    EXPECT_FALSE(watcher.holdsInhibitor());
}

#include "sleep_watcher_test.moc"

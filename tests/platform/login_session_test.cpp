#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include "platform/login_session.h"
#include "event_loop.h"
#include "log_capture.h"
#include "private_bus_test.h"

using namespace perchlight;
using perchlight::testing::LogCapture;

namespace {
// The manager's answer, the registered object and the signals must all use this one path, or the
// watcher would follow an object that never speaks.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_37");
}

// Stand-ins for logind's manager and one session, answering from a thread
// of their own.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // Both lookups lead to the same session, so the tests hold whichever one the watcher uses.
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

// A logind that takes every question and never answers (hung, or still
// starting).
class SilentLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    // The trailing message parameter is no part of the D-Bus signature; Qt fills it with the
    // incoming call, which held() needs to put off the reply.
    QDBusObjectPath GetSession(const QString&, const QDBusMessage& message) { return held(message); }
    QDBusObjectPath GetSessionByPID(uint, const QDBusMessage& message) { return held(message); }

public:
    // Counted on the answering thread and read by the test, hence atomic.
    std::atomic<int> asked = 0;

private:
    QDBusObjectPath held(const QDBusMessage& message) {
        // This tells Qt not to reply when the slot returns. The empty path is dropped, and as
        // nobody replies later, the caller's question stays open.
        message.setDelayedReply(true);
        ++asked;
        return {};
    }
};

// A logind that knows no session of this app, whichever way it is asked.
class RefusingLoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSession(const QString&) { return refused(); }
    QDBusObjectPath GetSessionByPID(uint) { return refused(); }

private:
    QDBusObjectPath refused() {
        // The caller gets this error in place of the empty path returned below.
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), QStringLiteral("No session here"));
        return {};
    }
};

class FakeLoginSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
public:
    bool active() const { return active_; }
    // Tests write this while the answering thread may be reading it through the Active property.
    // Writing it sends no signal; announce() does that separately.
    std::atomic<bool> active_ = true;
};

namespace {

class LogindLoginSessionTest : public PrivateBusTest {
protected:
    LogindLoginSessionTest() : PrivateBusTest("session") {}

    // Set `session.active_` before calling this when the first answer should be "inactive". The
    // service name is registered last, once both objects can be reached.
    void startLogind() {
        startAnswering({&manager, &session});
        ASSERT_TRUE(server().registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server().registerObject(sessionPath, &session, QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(server().registerService("org.freedesktop.login1"));
    }

    // Sends only the signal and leaves `session` as it is, so a test can announce a value, or
    // merely invalidate one, independently of what a read would return.
    void announce(const QString& interface, const QVariantMap& changed, const QStringList& invalidated = {}) {
        QDBusMessage signal =
            QDBusMessage::createSignal(sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << interface << changed << invalidated;
        server().send(signal);
    }

    FakeLoginManager manager;
    FakeLoginSession session;
    SilentLoginManager silent;
    RefusingLoginManager refusing;
};

}  // namespace

TEST_F(LogindLoginSessionTest, ReportsEachChangeOfTheSessionsActiveFlagOnce) {
    startLogind();
    LogindLoginSession watcher(*client);
    EXPECT_TRUE(watcher.isActive());
    // The path stays empty until logind has answered. Signals are sent only after that, when the
    // watcher knows which session is its own.
    ASSERT_TRUE(spinUntil([&] { return !watcher.sessionPath().isEmpty(); }));
    EXPECT_EQ(watcher.sessionPath(), sessionPath);
    EXPECT_TRUE(watcher.isActive());

    std::vector<std::string> reports;
    QObject::connect(&watcher, &LoginSession::becameActive, [&] { reports.push_back("active"); });
    QObject::connect(&watcher, &LoginSession::resignedActive, [&] { reports.push_back("resigned"); });
    const QString sessionInterface = "org.freedesktop.login1.Session";
    announce(sessionInterface, {{"Active", false}});
    announce(sessionInterface, {{"Active", false}});  // no change
    announce("org.freedesktop.login1.Seat", {{"Active", true}});  // another object's flag
    announce(sessionInterface, {{"IdleHint", true}});  // another property
    announce(sessionInterface, {{"Active", true}});
    // Five signals, two reports: the first false gives "resigned" and the last true gives
    // "active".
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 2; }));
    // An invalidated flag is read back from logind.
    session.active_ = false;
    // The signal names the flag without a value, so the flag had to change first: a read made on
    // its arrival must already find false.
    announce(sessionInterface, {}, {"Active"});
    ASSERT_TRUE(spinUntil([&] { return reports.size() == 3; }));
    // The condition is never true, so this simply runs the loop for 100 ms, giving a surplus
    // report time to show up.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(reports, (std::vector<std::string>{"resigned", "active", "resigned"}));
}

TEST_F(LogindLoginSessionTest, ASessionInactiveFromTheStartIsReportedOnceLogindAnswers) {
    session.active_ = false;
    startLogind();
    LogindLoginSession watcher(*client);
    int resigned = 0;
    QObject::connect(&watcher, &LoginSession::resignedActive, [&] { ++resigned; });
    // No event has been handled yet, so the watcher still holds its assumption although the
    // session is already inactive.
    EXPECT_TRUE(watcher.isActive());  // until logind has said otherwise
    ASSERT_TRUE(spinUntil([&] { return resigned == 1; }));
    EXPECT_FALSE(watcher.isActive());
}

TEST_F(LogindLoginSessionTest, WithoutLogindNothingIsFoundOrReported) {
    LogindLoginSession watcher(*client);
    int reports = 0;
    QObject::connect(&watcher, &LoginSession::becameActive, [&] { ++reports; });
    QObject::connect(&watcher, &LoginSession::resignedActive, [&] { ++reports; });
    // There is nothing to wait for when nothing should happen, so the loop runs for a fixed time
    // instead.
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
    EXPECT_TRUE(watcher.isActive());
    EXPECT_EQ(reports, 0);
}

TEST_F(LogindLoginSessionTest, ALogindThatNeverAnswersHoldsNothingUp) {
    startAnswering({&silent});
    ASSERT_TRUE(server().registerObject("/org/freedesktop/login1", &silent, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server().registerService("org.freedesktop.login1"));

    const auto started = std::chrono::steady_clock::now();
    LogindLoginSession watcher(*client);
    // A blocking question to this manager would hold the constructor until the call timed out, far
    // beyond 200 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_TRUE(watcher.isActive());
    // Without this the test would also pass if the watcher had never asked at all.
    ASSERT_TRUE(spinUntil([&] { return silent.asked > 0; }));  // the question went out
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
    EXPECT_TRUE(watcher.isActive());
}

// logind's refusal is warned about once, with its answer, when no way of
// finding the session is left; no logind at all is no fault to warn about.
TEST_F(LogindLoginSessionTest, NoSessionFoundIsWarnedAboutOnceAndNoLogindIsNot) {
    LogCapture log;
    // Reads the log afresh at each call, so later checks see warnings added since.
    const auto warnings = [&] { return log.texts("perchlight.platform", QtWarningMsg); };
    {
        // The block ends this watcher before the refusing logind appears, so a later warning can
        // only come from the second one.
        LogindLoginSession watcher(*client);
        spinUntil([] { return false; }, 300);
    }
    EXPECT_TRUE(warnings().empty());

    startAnswering({&refusing});
    ASSERT_TRUE(server().registerObject("/org/freedesktop/login1", &refusing, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server().registerService("org.freedesktop.login1"));
    LogindLoginSession watcher(*client);
    ASSERT_TRUE(spinUntil([&] { return !warnings().empty(); }));
    spinUntil([] { return false; }, 100);
    // Both lookups are refused, so a warning for each refusal would make two; the 100 ms above
    // give a second one time to arrive.
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(log.has("no login session", "org.freedesktop.login1.NoSuchSession", "No session here"));
    EXPECT_TRUE(watcher.isActive());
    EXPECT_TRUE(watcher.sessionPath().isEmpty());
}

#include "login_session_test.moc"

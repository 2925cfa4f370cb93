/*
 * Drives the recorder button with synthetic Qt events and checks which callbacks it makes and in
 * what order. RecorderWindow puts the button in a shown window beside a text field and writes
 * onChange, onRecording and onError as strings into one shared list, so a test can compare a whole
 * session at once. A session starts with a click and ends with a usable key, Escape, a second
 * click or attention moving away. Tests that compare the list call settle first, so that queued
 * notifications have arrived.
 */
#include "input/shortcut_recorder_button.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include "qt_test_application.h"

using namespace perchlight;
using Modifiers = AppSwitchShortcut::Modifiers;

namespace {

// A settings window holding the recorder and a text field beside it, with
// every callback recorded in order.
struct RecorderWindow {
    // Has to stay the first member: members are initialised in the order they are declared, and
    // the QWidget below cannot be constructed before a QApplication exists.
    QApplication& application = testApplication();
    QWidget window;
    // Both children belong to the window as their Qt parent, which deletes them, so these are
    // plain pointers that nobody here deletes.
    ShortcutRecorderButton* button = nullptr;
    QLineEdit* field = nullptr;
    std::vector<std::string> calls;

    RecorderWindow() {
        button = new ShortcutRecorderButton(&window);
        field = new QLineEdit(&window);
        field->move(0, 100);
        // Set before the callbacks are attached, so the starting shortcut cannot appear in the
        // list of calls.
        button->setShortcut(AppSwitchShortcut::standard());
        button->onChange = [this](const AppSwitchShortcut& shortcut) {
            calls.push_back("change " + shortcut.displayName());
        };
        button->onRecording = [this](bool on) { calls.push_back(on ? "recording" : "stopped"); };
        button->onError = [this](const std::string& message) { calls.push_back("error " + message); };
        window.show();
    }

    // Sends a key as the desktop would: the shortcut check first, then the press.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* target = nullptr,
               bool autoRepeat = false) {
        QWidget* receiver = target ? target : button;
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(receiver, &override);
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(receiver, &event);
        // An accepted override tells Qt that the widget wants the key itself, so no application
        // shortcut fires for it. Tests read the result as "the recorder claimed this key".
        return override.isAccepted();
    }

    void clickOn(QWidget* target) {
        const QPointF local(2, 2);
        QMouseEvent event(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Only the press is sent, without a release, so a recorder that stops on a click elsewhere
        // has to react to the press alone.
        QApplication::sendEvent(target, &event);
    }

    // Runs what still waits in Qt's event queue, so that a callback delivered later is in the list
    // before it is compared.
    void settle() { QCoreApplication::processEvents(); }
};

}  // namespace

TEST(ShortcutRecorderButton, RecordsAUsableShortcutThenReportsTheEnd) {
    RecorderWindow recorder;
    recorder.button->click();
    EXPECT_TRUE(recorder.button->isRecording());
    EXPECT_TRUE(recorder.press(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier));
    // Checked before settle: recording is over as soon as the press returns, even if the report of
    // it comes later.
    EXPECT_FALSE(recorder.button->isRecording());
    recorder.settle();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"recording", "change Ctrl+Alt+Space", "stopped"}));
    EXPECT_EQ(recorder.button->shortcut(), AppSwitchShortcut(" ", Modifiers::control() | Modifiers::option()));
    EXPECT_EQ(recorder.button->text(), QString("Ctrl+Alt+Space"));
}

TEST(ShortcutRecorderButton, EscapeLeavesTheShortcutAlone) {
    RecorderWindow recorder;
    recorder.button->click();
    recorder.press(Qt::Key_Escape);
    recorder.settle();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"recording", "stopped"}));
    EXPECT_EQ(recorder.button->shortcut(), AppSwitchShortcut::standard());
}

TEST(ShortcutRecorderButton, UnusableKeysReportWhyAndKeepRecording) {
    RecorderWindow recorder;
    recorder.button->click();
    // The first three presses each earn a different message: a combination already taken, a key
    // without a modifier, and a key that has no stored form. The two after them add nothing to the
    // list, and none of the five ends the recording.
    recorder.press(Qt::Key_Q, Qt::MetaModifier);
    recorder.press(Qt::Key_K);
    recorder.press(Qt::Key_VolumeUp, Qt::ControlModifier);
    recorder.press(Qt::Key_Control, Qt::ControlModifier);  // building a combination: no complaint
    recorder.press(Qt::Key_B, Qt::ControlModifier, nullptr, true);  // a repeat is ignored
    recorder.settle();
    EXPECT_TRUE(recorder.button->isRecording());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                  "recording",
                                  "error That shortcut is already used by a standard app command.",
                                  "error Include Ctrl, Alt, or Super.",
                                  "error Choose a key with Ctrl, Alt, or Super.",
                              }));
    EXPECT_EQ(recorder.button->shortcut(), AppSwitchShortcut::standard());
}

TEST(ShortcutRecorderButton, RefusesTheAppsOwnShortcuts) {
    // Quit and Settings in the app's menus, and the editing keys of its fields:
    // taken as the switch shortcut, the key would do neither.
    RecorderWindow recorder;
    recorder.button->click();
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> own = {
        {Qt::Key_Q, Qt::ControlModifier},
        {Qt::Key_Comma, Qt::ControlModifier},
        {Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_W, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Q, Qt::MetaModifier},
    };
    for (const auto& [key, modifiers] : own) recorder.press(key, modifiers);
    recorder.settle();
    EXPECT_TRUE(recorder.button->isRecording());
    // One "recording" followed by one error for each press; a "stopped" or "change" anywhere would
    // break the comparison.
    std::vector<std::string> expected{"recording"};
    for (std::size_t i = 0; i < own.size(); ++i)
        expected.push_back("error That shortcut is already used by a standard app command.");
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_EQ(recorder.button->shortcut(), AppSwitchShortcut::standard());
}

TEST(ShortcutRecorderButton, AFurtherRefusalKeepsRecordingWithItsMessage) {
    RecorderWindow recorder;
    // An empty result lets the shortcut through, and a string refuses it and is passed to onError
    // as it stands. Ctrl+Alt+J is refused here, then Ctrl+Alt+N is accepted in the same recording
    // without another click.
    recorder.button->refusal = [](const AppSwitchShortcut& shortcut) -> std::optional<std::string> {
        if (shortcut.key == "n") return std::nullopt;
        return "The desktop already uses " + shortcut.displayName() + ".";
    };
    recorder.button->click();
    recorder.press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(recorder.button->isRecording());
    recorder.press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    recorder.settle();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"recording", "error The desktop already uses Ctrl+Alt+J.",
                                                        "change Ctrl+Alt+N", "stopped"}));
}

TEST(ShortcutRecorderButton, SwallowsKeysMeantForTheWindowWhileRecording) {
    RecorderWindow recorder;
    recorder.button->click();
    // The key goes to the text field, not the button, so the recorder has to catch keys sent to
    // other widgets in its window as well.
    recorder.press(Qt::Key_X, Qt::NoModifier, recorder.field);
    EXPECT_TRUE(recorder.field->text().isEmpty());
    EXPECT_TRUE(recorder.button->isRecording());
    recorder.press(Qt::Key_Escape);
    // Not recording: keys reach the field and the app's shortcuts are not held back.
    EXPECT_FALSE(recorder.press(Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier));
}

TEST(ShortcutRecorderButton, StopsWithoutAChangeWhenAttentionMovesAway) {
    struct Case {
        const char* name;
        std::function<void(RecorderWindow&)> moveAway;
    };
    const std::vector<Case> cases = {
        {"click elsewhere in the window", [](RecorderWindow& r) { r.clickOn(r.field); }},
        {"the window stops being active",
         [](RecorderWindow& r) {
             // Sent by hand, so the case does not depend on a window manager really moving the
             // focus.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&r.window, &deactivate);
         }},
        {"a second click on the button", [](RecorderWindow& r) { r.button->click(); }},
        {"the button moves to another window",
         [](RecorderWindow& r) {
             // Static because the button remains its child after this function returns; a local
             // widget would delete the button on the way out.
             static QWidget other;
             r.button->setParent(&other);
         }},
    };
    for (const auto& item : cases) {
        RecorderWindow recorder;
        recorder.button->click();
        item.moveAway(recorder);
        recorder.settle();
        EXPECT_FALSE(recorder.button->isRecording()) << item.name;
        // Exactly one "stopped" and no "change", whichever way the recording was left.
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"recording", "stopped"})) << item.name;
        EXPECT_EQ(recorder.button->shortcut(), AppSwitchShortcut::standard()) << item.name;
        // Hands the button back to its own window after the case that moved it. Otherwise it would
        // live on under the static widget, with callbacks that point to a RecorderWindow already
        // destroyed.
        recorder.button->setParent(&recorder.window);
    }
}

TEST(ShortcutRecorderButton, ShowsItsStateInTitleToolTipAndAccessibility) {
    RecorderWindow recorder;
    EXPECT_EQ(recorder.button->objectName(), "appSwitchShortcutRecorder");
    EXPECT_EQ(recorder.button->accessibleName(), "App-switch shortcut");
    EXPECT_EQ(recorder.button->text(), "Ctrl+Alt+Tab");
    EXPECT_EQ(recorder.button->accessibilityValue(), "Ctrl+Alt+Tab");
    EXPECT_EQ(recorder.button->toolTip(), "Click to record an app-switch shortcut");
    recorder.button->click();
    EXPECT_EQ(recorder.button->text(), "Press shortcut…");
    EXPECT_EQ(recorder.button->accessibilityValue(), "Recording");
    EXPECT_EQ(recorder.button->toolTip(), "Press Escape to cancel");
    recorder.press(Qt::Key_Escape);
    // With no shortcut set, the title invites a recording and the accessible value reads "None",
    // rather than either being empty.
    recorder.button->setShortcut(std::nullopt);
    EXPECT_EQ(recorder.button->text(), "Record shortcut…");
    EXPECT_EQ(recorder.button->accessibilityValue(), "None");
}

TEST(ShortcutRecorderButton, ABareButtonOutsideAWindowDoesNotRecord) {
    testApplication();
    ShortcutRecorderButton button;
    bool told = false;
    button.onRecording = [&](bool) { told = true; };
    // Called directly on a button without a parent window. The refusal must also be silent:
    // onRecording may not report a start that never happened.
    button.toggleRecording();
    EXPECT_FALSE(button.isRecording());
    EXPECT_FALSE(told);
}

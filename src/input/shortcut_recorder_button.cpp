/*
 * Records a shortcut through an event filter on the whole application, installed when recording
 * starts and removed when it stops. The filter swallows key events of the recording window, hands
 * presses to handleKeyPress and watches for clicks or deactivation that end the recording. A key
 * must yield a character, pass validation and then pass the optional refusal before it replaces
 * the shortcut. Every way out goes through stopRecording, which restores the idle look and
 * announces the end later.
 */
#include "input/shortcut_recorder_button.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include "input/shortcut_keys.h"

namespace perchlight {

namespace {

const char* const noCharacterMessage = "Choose a key with Ctrl, Alt, or Super.";

// The top-level window an object belongs to, if it is a widget.
QWidget* windowOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        // An application-wide filter sees a key event at the native window first and at the
        // focused widget afterwards, so both kinds of object must lead to the same top-level
        // widget.
        if (auto* window = qobject_cast<QWindow*>(object)) {
            for (auto* topLevel : QApplication::topLevelWidgets()) {
                if (topLevel->windowHandle() == window) return topLevel;
            }
        }
        return nullptr;
    }
    return widget->window();
}

}  // namespace

ShortcutRecorderButton::ShortcutRecorderButton(QWidget* parent) : QPushButton(parent) {
    setObjectName("appSwitchShortcutRecorder");
    setAccessibleName("App-switch shortcut");
    setFocusPolicy(Qt::StrongFocus);
    QFont buttonFont = font();
    buttonFont.setPixelSize(12);  // a layout point is a device-independent pixel, not a typographic point
    buttonFont.setWeight(QFont::Medium);
    setFont(buttonFont);
    connect(this, &QPushButton::clicked, this, &ShortcutRecorderButton::toggleRecording);
    refreshAppearance();
}

ShortcutRecorderButton::~ShortcutRecorderButton() {
    // A recording may still be under way when the button is destroyed.
    if (filtering_) qApp->removeEventFilter(this);
}

void ShortcutRecorderButton::setShortcut(std::optional<AppSwitchShortcut> shortcut) {
    shortcut_ = std::move(shortcut);
    refreshAppearance();
}

void ShortcutRecorderButton::toggleRecording() {
    if (recording_) {
        stopRecording();
    } else {
        startRecording();
    }
}

void ShortcutRecorderButton::startRecording() {
    // Only a button inside a window can record.
    if (!parentWidget() || !window()) return;
    setFocus(Qt::OtherFocusReason);
    recording_ = true;
    recordingWindow_ = window();
    refreshAppearance();
    // Called directly, unlike the end of recording, which is announced from a timer.
    if (onRecording) onRecording(true);
    qApp->installEventFilter(this);
    filtering_ = true;
}

void ShortcutRecorderButton::stopRecording() {
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    recordingWindow_ = nullptr;
    // Focus loss calls this whether or not a recording is running, so a repeated call must not
    // announce a second end.
    if (!recording_) return;
    recording_ = false;
    refreshAppearance();
    // After the current event, so after onChange when a shortcut was just taken.
    QTimer::singleShot(0, this, [this] {
        if (onRecording) onRecording(false);
    });
}

bool ShortcutRecorderButton::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (windowOf(watched) != recordingWindow_) {
            // A key pressed in another window ends the recording and still reaches that window.
            if (event->type() == QEvent::KeyPress) stopRecording();
            return false;
        }
        // Accepting the override keeps menu shortcuts from firing; the key
        // press then arrives here and is swallowed.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            handleKeyPress(key->key(), key->modifiers(), key->isAutoRepeat());
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
        if (!qobject_cast<QWidget*>(watched)) return false;  // seen again by the widget itself
        // A press on the button itself must not stop here: the click that follows toggles
        // recording, and would start it again if it had already stopped.
        if (windowOf(watched) != recordingWindow_ ||
            !rect().contains(mapFromGlobal(mouse->globalPosition().toPoint()))) {
            stopRecording();
        }
        return false;  // the click still reaches what was clicked
    }
    case QEvent::WindowDeactivate:
        if (watched == recordingWindow_) stopRecording();
        return false;
    default: return false;
    }
}

bool ShortcutRecorderButton::event(QEvent* event) {
    // Moving the button within the same window keeps the recording; moving it to another one ends
    // it, since the filter compares against the window remembered at the start.
    if (event->type() == QEvent::ParentChange && recording_ && window() != recordingWindow_) stopRecording();
    return QPushButton::event(event);
}

void ShortcutRecorderButton::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorderButton::handleKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    // Repeats are ignored here, but the filter has already accepted them, so a held key still does
    // not reach the window.
    if (autoRepeat) return;
    // Tested before anything is recorded, so Escape cannot become part of a shortcut, even with
    // modifiers.
    if (key == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    // Modifier keys arrive as presses of their own while the user builds the
    // combination; they are not an attempt yet.
    if (isModifierOnlyKey(key)) return;
    const auto recorded = shortcutFromKeyPress(key, modifiers);
    // Errors leave recording on, so the user can try another key at once.
    if (!recorded) {
        if (onError) onError(noCharacterMessage);
        return;
    }
    std::optional<std::string> message = recorded->validationMessage();
    // Asked only after validation passes, so a validation message takes precedence.
    if (!message && refusal) message = refusal(*recorded);
    if (message) {
        if (onError) onError(*message);
        return;
    }
    // Stopping comes first, so onChange sees isRecording() false. It redraws with the old
    // shortcut, hence the second refresh once the new one is stored.
    stopRecording();
    shortcut_ = *recorded;
    refreshAppearance();
    if (onChange) onChange(*recorded);
}

QString ShortcutRecorderButton::accessibilityValue() const {
    if (recording_) return "Recording";
    if (shortcut_) return QString::fromStdString(shortcut_->displayName());
    return "None";
}

void ShortcutRecorderButton::refreshAppearance() {
    if (recording_) {
        setText(QStringLiteral("Press shortcut…"));
        setToolTip("Press Escape to cancel");
    } else {
        setText(shortcut_ ? QString::fromStdString(shortcut_->displayName()) : QStringLiteral("Record shortcut…"));
        setToolTip("Click to record an app-switch shortcut");
    }
    // Assistive technology gets the state as the description, apart from the fixed accessible
    // name.
    setAccessibleDescription(accessibilityValue());
}

}  // namespace perchlight

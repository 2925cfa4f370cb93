#pragma once

#include <QPointer>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>

#include "core/app_switch_shortcut.h"

namespace perchlight {

// The control with which the user records the switch-app shortcut by
// pressing it. A click starts recording; the next usable key press becomes
// the shortcut. While recording no key press reaches the window (repeats
// included) and the app's own shortcuts do not fire; Escape, a second click,
// a click elsewhere, the window losing focus or the button losing focus
// stops recording without a change.
class ShortcutRecorderButton final : public QPushButton {
    Q_OBJECT

public:
    explicit ShortcutRecorderButton(QWidget* parent = nullptr);
    ~ShortcutRecorderButton() override;

    std::optional<AppSwitchShortcut> shortcut() const { return shortcut_; }
    void setShortcut(std::optional<AppSwitchShortcut> shortcut);
    bool isRecording() const { return recording_; }

    std::function<void(const AppSwitchShortcut&)> onChange;
    std::function<void(bool recording)> onRecording;  // false arrives on a later turn of the event loop
    std::function<void(const std::string& message)> onError;
    // A further check of a shortcut that passed validation (whether the
    // desktop already owns it); a message refuses it as validation does.
    std::function<std::optional<std::string>(const AppSwitchShortcut&)> refusal;

    void toggleRecording();
    void stopRecording();

    // What the button shows and says, for the current state.
    QString accessibilityValue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void startRecording();
    void handleKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    void refreshAppearance();

    std::optional<AppSwitchShortcut> shortcut_;
    bool recording_ = false;
    bool filtering_ = false;
    QPointer<QWidget> recordingWindow_;
};

}  // namespace perchlight

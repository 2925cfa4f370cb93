#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "input/apps_settings_texts.h"
#include "input/trackpad_contact_reader.h"
#include "platform/desktop_key_grab.h"
#include "settings/keyed_rows.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace perchlight {

class AppModel;
class Preferences;
class SettingsButton;
class SettingsPicker;
class SettingsToggle;
class ShortcutRecorderButton;

// A small button showing a symbol (clear, move up or down, remove).
class SettingsSymbolButton final : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSymbolButton(const char* symbol, const QString& tip, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {12, 14}; }
    const char* symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const char* symbol_;
};

// The switch-app shortcut: the recorder, Clear and Reset, and a hint line
// that shows a refused combination's message while recording goes on, and
// says so when the desktop keeps the stored shortcut's keys for itself.
class AppShortcutSettingsView final : public QWidget {
    Q_OBJECT
public:
    // Whether the desktop keeps a shortcut's keys for itself; none: never asked.
    using DesktopKeys = std::function<DesktopKeyAvailability(const AppSwitchShortcut&)>;

    explicit AppShortcutSettingsView(Preferences& preferences, DesktopKeys desktopKeys = {}, QWidget* parent = nullptr);

    ShortcutRecorderButton* recorder() const { return recorder_; }
    SettingsSymbolButton* clearButton() const { return clear_; }
    SettingsButton* resetButton() const { return reset_; }
    QString hint() const;
    bool isRecording() const { return recording_; }

private:
    void refresh();
    bool takenByDesktop(const AppSwitchShortcut& shortcut) const;

    Preferences& preferences_;
    DesktopKeys desktopKeys_;
    bool recording_ = false;
    std::optional<QString> message_;
    // The stored shortcut last asked about and what the desktop answered.
    std::optional<AppSwitchShortcut> asked_;
    std::optional<QString> conflict_;
    ShortcutRecorderButton* recorder_ = nullptr;
    SettingsSymbolButton* clear_ = nullptr;
    SettingsButton* reset_ = nullptr;
    QLabel* hint_ = nullptr;
};

// The keys held while scrolling over the corner to switch cards or favourites.
class AppScrollSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit AppScrollSettingsView(Preferences& preferences, QWidget* parent = nullptr);

    SettingsPicker* picker(AppSwitchScrollSettings::Target target) const;
    SettingsButton* resetButton() const { return reset_; }

private:
    QWidget* makeRow(AppSwitchScrollSettings::Target target);
    void refresh();

    Preferences& preferences_;
    SettingsButton* reset_ = nullptr;
    SettingsPicker* appsPicker_ = nullptr;
    SettingsPicker* favoritesPicker_ = nullptr;
};

// The Apps page of the settings window: Smart Focus (when its service
// offers a section), switching (shortcut, scroll keys, double tap),
// favourites with the four-finger double tap, and the experimental swipe.
// Every control writes through at once; the page follows the model and the
// preferences live.
//
//   view->setPageFactory(SettingsPageID::apps, [](AppModel& m) { return new AppsSettingsView(m); });
class AppsSettingsView final : public QWidget {
    Q_OBJECT
public:
    // Why the touchpad cannot be read, or none when it can.
    using TouchpadAccess = std::function<std::optional<TrackpadReaderFailure>()>;

    // By default the touchpad access is checked once, when the page is built,
    // and the X server is asked who holds a shortcut's keys.
    explicit AppsSettingsView(AppModel& model, TouchpadAccess touchpadAccess = {},
                              AppShortcutSettingsView::DesktopKeys desktopKeys = {}, QWidget* parent = nullptr);

    AppShortcutSettingsView* shortcutSection() const { return shortcut_; }
    AppScrollSettingsView* scrollSection() const { return scroll_; }
    QWidget* smartFocusSection() const { return smartFocus_; }
    // Shown only while the touchpad cannot be read.
    QLabel* touchpadAccessLine() const { return touchpadLine_; }

    // --- The favourites card.
    QPushButton* addFavoriteButton() const { return add_; }
    QLabel* noFavoritesLine() const { return noFavorites_; }
    struct FavoriteRowControls {
        CornerApp app = CornerApp::media;
        QLabel* disabledMark = nullptr;
        SettingsSymbolButton* moveUp = nullptr;
        SettingsSymbolButton* moveDown = nullptr;
        SettingsSymbolButton* remove = nullptr;
    };
    const std::vector<FavoriteRowControls>& favoriteRows() const { return rowControls_; }
    SettingsToggle* fourFingerSwitch() const { return fourFinger_; }
    QLabel* favoritesNote() const { return favoritesNote_; }

    // --- The swipe card.
    SettingsToggle* swipeSwitch() const { return swipe_; }
    // The status line, visible only while the swipe is on.
    QLabel* swipeStatus() const { return swipeStatus_; }

private:
    QWidget* makeSwitchingCard(const TouchpadAccess& touchpadAccess, AppShortcutSettingsView::DesktopKeys desktopKeys);
    QWidget* makeFavoritesCard();
    QWidget* makeSwipeCard();
    void syncFavoriteRows(const std::vector<AppsSettingsTexts::FavoriteRow>& rows);
    QWidget* makeFavoriteRow(CornerApp app);
    void refresh();

    AppModel& model_;
    QWidget* smartFocus_ = nullptr;
    AppShortcutSettingsView* shortcut_ = nullptr;
    AppScrollSettingsView* scroll_ = nullptr;
    QLabel* touchpadLine_ = nullptr;
    std::optional<TrackpadReaderFailure> touchpadFailure_;  // as checked when the page was built
    QPushButton* add_ = nullptr;
    QLabel* noFavorites_ = nullptr;
    // One row per favourite, kept by its app while it stays a favourite.
    std::unique_ptr<KeyedRows<CornerApp>> rows_;
    std::map<CornerApp, FavoriteRowControls> controls_;
    std::vector<FavoriteRowControls> rowControls_;
    SettingsToggle* fourFinger_ = nullptr;
    QLabel* favoritesNote_ = nullptr;
    SettingsToggle* swipe_ = nullptr;
    QLabel* swipeStatus_ = nullptr;
};

}  // namespace perchlight

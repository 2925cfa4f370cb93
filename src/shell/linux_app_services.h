#pragma once

#include <memory>

#include "input/ai_usage_scroll_target.h"
#include "shell/app_model.h"

namespace perchlight {

class AIUsageService;
class DesktopListOpener;
class DesktopCalendarsModule;
class KeyValueStore;
class FreedesktopNotifier;
class SoundThemePlayer;
class VdirListingShare;

// The media player's service as the shell drives it.
class NowPlayingMediaFeature final : public MediaFeature {
    Q_OBJECT
public:
    explicit NowPlayingMediaFeature(std::unique_ptr<NowPlayingService> service);
    ~NowPlayingMediaFeature() override;

    const std::optional<PlaybackSnapshot>& snapshot() const override;
    const PlayerCollection& players() const override;
    bool commandPending() const override;
    void start() override;
    void stop() override;
    void tearDown() override;
    void resetAttempts() override;
    void cancelNativeOperation() override;
    void send(MediaCommand command) override;
    bool seekTo(double position, const PlaybackSnapshot& item, Completion completion) override;
    bool seekBy(double offset, Completion completion) override;
    void browsePlayers(int step) override;
    int browseDirection() const override;
    NowPlayingService* service() override { return service_.get(); }

private:
    std::unique_ptr<NowPlayingService> service_;
};

class PomodoroServiceFeature final : public PomodoroFeature {
    Q_OBJECT
public:
    // The notifier and sound player are the service's outputs and live as long as it does.
    PomodoroServiceFeature(KeyValueStore& store, std::unique_ptr<FreedesktopNotifier> notifier,
                           std::unique_ptr<SoundThemePlayer> sound);
    ~PomodoroServiceFeature() override;

    bool isEngaged() const override;
    void setAvailable(bool available) override;
    void systemWillSleep() override;
    void systemDidWake() override;
    void prepareForTermination() override;
    PomodoroService* service() override { return service_.get(); }

private:
    std::unique_ptr<FreedesktopNotifier> notifier_;
    std::unique_ptr<SoundThemePlayer> sound_;
    std::unique_ptr<PomodoroService> service_;
};

class CountdownServiceFeature final : public CountdownFeature {
    Q_OBJECT
public:
    explicit CountdownServiceFeature(KeyValueStore& store);
    ~CountdownServiceFeature() override;

    bool isEngaged() const override;
    void setAvailable(bool available) override;
    void systemWillSleep() override;
    void systemDidWake() override;
    void prepareForTermination() override;
    CountdownTimerService* service() override { return service_.get(); }

private:
    std::unique_ptr<CountdownTimerService> service_;
};

class SystemStatsMonitorFeature final : public SystemStatsFeature {
    Q_OBJECT
public:
    explicit SystemStatsMonitorFeature(std::unique_ptr<SystemStatsMonitor> monitor);
    ~SystemStatsMonitorFeature() override;

    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;
    void setSuspended(bool suspended) override;
    void configure(const SystemStatsSettings& settings) override;
    SystemStatsMonitor* service() override { return monitor_.get(); }

private:
    std::unique_ptr<SystemStatsMonitor> monitor_;
};

// The AI usage service as the shell drives it: switched on with its card,
// fed the card's scrolls, and handed to the card, the page and the mark.
class AIUsageServiceFeature final : public SwitchableFeature, public CardScrollTarget {
    Q_OBJECT
public:
    explicit AIUsageServiceFeature(std::unique_ptr<AIUsageService> service);
    ~AIUsageServiceFeature() override;

    void setEnabled(bool enabled) override;
    AIUsageService* service() { return service_.get(); }
    // The service behind the shell's AI usage feature; none when absent or a fake.
    static AIUsageService* of(SwitchableFeature* feature);

    void trackpadScroll(double deltaX, double deltaY, ScrollPhase phase, bool precise, bool momentum,
                        bool inverted) override;
    void resetTrackpadGesture() override { scrolls_.resetTrackpadGesture(); }
    void wheel(const CornerWheelAction& action) override { scrolls_.wheel(action); }

private:
    std::unique_ptr<AIUsageService> service_;
    AIUsageScrollTarget scrolls_;
};

// The services of this build over the real system.
class LinuxAppServiceFactory final : public AppServiceFactory {
public:
    LinuxAppServiceFactory();
    // Reminders over the desktop's calendar store or the calendar folder, as
    // chosen, and the opener of their lists.
    std::unique_ptr<RemindersFeature> makeReminders(
        Preferences& preferences, std::function<void(std::optional<std::string>)> storeSelectedList) override;
    std::unique_ptr<ReminderListOpenerFeature> makeReminderListOpener() override;
    std::shared_ptr<CalendarStoreStatus> makeCalendarStoreStatus() override;
    std::unique_ptr<MediaFeature> makeMedia() override;
    std::unique_ptr<SystemStatsFeature> makeSystemStats(Preferences& preferences) override;
    std::unique_ptr<PomodoroFeature> makePomodoro(Preferences& preferences) override;
    std::unique_ptr<CountdownFeature> makeTimer(Preferences& preferences) override;
    std::unique_ptr<CalendarFeature> makeCalendar(Preferences& preferences) override;
    std::unique_ptr<SwitchableFeature> makeAIUsage(Preferences& preferences) override;
    std::unique_ptr<SwitchableFeature> makeAgents(Preferences& preferences) override;
    std::unique_ptr<SmartFocusFeature> makeSmartFocus() override;
    std::unique_ptr<ChromeTabsFeature> makeChromeTabs() override;
    std::unique_ptr<PictureInPictureFeature> makePictureInPicture() override;

private:
    // The desktop store may start only while the Reminders or Calendar card is on.
    void followEnabledCards(Preferences& preferences);

    // The list opener is made before the preferences exist; it reads the
    // settings through this slot once they do.
    std::shared_ptr<KeyValueStore*> settings_;
    // One connection to the desktop's calendar store for reminders and
    // calendar, its module loaded when it starts.
    std::shared_ptr<DesktopCalendarsModule> desktopStore_;
    std::shared_ptr<DesktopListOpener> desktopOpener_;
    bool followsCards_ = false;
    // One listing of the calendar folder for the reminders' and the
    // calendar's reads of a refresh.
    std::shared_ptr<VdirListingShare> folderListings_;
};

}  // namespace perchlight

#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "core/corner_app.h"
#include "core/date.h"
#include "core/player_event.h"
#include "core/smart_focus_settings.h"
#include "smartfocus/smart_focus_agent_events.h"
#include "smartfocus/smart_focus_policy.h"
#include "smartfocus/smart_focus_receipt_store.h"
#include "smartfocus/smart_focus_scheduled_events.h"

class QTimer;

namespace perchlight {

// What the coordinator reads of the corner and of the cards' services, and
// the few things it asks of them. The shell fills it from the app model; a
// part left empty is a source that does not exist (yet), which then makes no
// events.
struct SmartFocusHost {
    // The corner.
    std::function<SmartFocusSettings()> settings;
    std::function<void(const SmartFocusSettings&)> storeSettings;
    std::function<std::set<CornerApp>()> enabledApps;
    std::function<std::optional<CornerApp>()> visibleApp;
    std::function<bool()> cornerShown;
    std::function<bool()> cornerMinimized;
    // Scrubbing, editing, resizing, a reminder's completion being saved or
    // another window of ours holding the keyboard.
    std::function<bool()> userBusy;
    // The card and item the corner shows now.
    std::function<std::optional<SmartFocusTarget>()> currentTarget;
    // Makes a previewed card the user's own selection (no badge).
    std::function<void(CornerApp)> keepApp;
    // Selects a card as the user would, with its badge.
    std::function<void(CornerApp)> openApp;

    // Sources.
    std::function<std::vector<PlaybackSnapshot>()> mediaPlayers;
    std::function<void(bool)> setMediaFollowsActivePlayer;
    std::function<std::optional<std::string>()> pomodoroPhase;
    std::function<SmartFocusScheduledSources()> scheduledSources;
    std::function<std::vector<SmartFocusAgent>()> agents;
    std::function<std::string()> agentsContext;

    // Item previews inside a card's service, by card.
    std::function<void(const SmartFocusTarget&)> beginPreview;
    std::function<void(CornerApp, bool adopting)> endPreview;
};

// Turns what happens in the cards' services into Smart Focus events, offers
// them to the policy, applies its decisions (which card and item preview,
// when to look again) and keeps receipts. Main thread only.
class SmartFocusCoordinator final : public QObject {
    Q_OBJECT
public:
    using UptimeClock = std::function<double()>;
    using WallClock = std::function<Date()>;

    SmartFocusCoordinator(SmartFocusHost host, KeyValueStore* store, UptimeClock uptime, WallClock wallNow,
                          QObject* parent = nullptr);
    ~SmartFocusCoordinator() override;

    const std::optional<SmartFocusPresentation>& presentation() const { return presentation_; }
    const std::vector<SmartFocusEvent>& indicators() const { return indicators_; }
    bool isSuspended() const { return suspended_; }
    double uptime() const { return uptime_(); }
    // When the pending wake is due (uptime seconds), if any.
    std::optional<double> wakeTime() const { return wakeTime_; }
    const SmartFocusReceipts& receipts() const { return receipts_.receipts(); }
    const SmartFocusPolicy& policy() const { return policy_; }

    // User actions.
    void userSelected(CornerApp app);
    void keepPresentedApp();
    void updateInteraction(bool active, bool hovering);
    void dismissActivity();
    void openActivity(const SmartFocusEvent& event);
    // "Stay on this app" / "Resume Smart Focus".
    void toggleHeldApp();

    void reconcile();
    void refreshScheduledEvents();
    void suspend();
    void resume();
    void settingsChanged();

    // Sources.
    void handlePlaybackEvent(const PlayerEvent& event);
    void mediaConnectionLost();
    void agentsChanged(bool connected, const std::set<std::string>& connectedSources);
    void pomodoroCompleted(std::string_view finishedPhase, std::string_view nextPhase, Date deadline);
    void meetingOpened(const CalendarEvent& event);

signals:
    void presentationChanged();
    void indicatorsChanged();

private:
    void emitEvent(const SmartFocusEvent& event);
    void acknowledge(const SmartFocusTarget& target);
    void endPresentation(bool adopting);
    void endPreview(bool adopting);
    void scheduleWake(std::optional<double> at);
    bool isStillRelevant(const SmartFocusEvent& event) const;
    SmartFocusSettings currentSettings() const;

    SmartFocusHost host_;
    SmartFocusReceiptStore receipts_;
    UptimeClock uptime_;
    WallClock wallNow_;
    SmartFocusPolicy policy_;
    std::optional<SmartFocusPresentation> presentation_;
    std::vector<SmartFocusEvent> indicators_;
    QTimer* wake_;
    std::optional<double> wakeTime_;
    std::optional<Date> scheduledBoundary_;
    bool interacting_ = false;
    bool suspended_ = false;
    bool reconciling_ = false;
    std::optional<PlayerEvent> previousMedia_;
    std::map<std::string, SmartFocusAgent> previousAgents_;
    bool hasAgentBaseline_ = false;
    std::set<std::string> previousAgentSources_;
    std::optional<std::string> agentContext_;
    std::map<std::string, SmartFocusAgent> agentOccupants_;
    std::set<std::string> scheduledEvents_;
    std::optional<std::string> pomodoroEventID_;
    std::optional<std::string> pomodoroPhase_;
    std::optional<SmartFocusSettings> lastSettings_;
};

}  // namespace perchlight

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QUrl>

#include "calendar/calendar_agenda.h"
#include "calendar/calendar_day_timeline.h"
#include "calendar/calendar_reading.h"
#include "calendar/meeting_link.h"
#include "calendar/meeting_link_choice.h"
#include "calendardata/calendar_records.h"
#include "calendardata/user_calendar.h"
#include "core/calendar_settings.h"
#include "core/cancellation.h"
#include "core/clock.h"
#include "platform/delay_scheduler.h"

namespace perchlight {

// The Calendar feature's model: access, the last read of the selected
// calendars, the card's agenda and selection (Smart Focus previews included)
// and the selected event's meeting links with the optional link choice and
// the check before joining. Reads only through `CalendarReading`, never
// writes. Every change announces `changed()`. Main thread only.
class CalendarController final : public QObject {
    Q_OBJECT

public:
    struct Environment {
        WallClock now;
        // The user's calendar now (the host zone, detected anew).
        std::function<UserCalendar()> calendar;
        // Runs the link choice's deadline; must outlive the controller.
        DelayScheduler* scheduler = nullptr;
        double resolutionTimeout = 12;
    };

    static constexpr const char* connectFailedText = "Calendar couldn\u2019t be connected. Please try again.";
    static constexpr const char* openFailedText = "The meeting link couldn\u2019t be opened in your browser.";
    static constexpr std::size_t cacheLimit = 63;

    // Reads the store's access and the chooser's availability; starts nothing
    // until `setEnabled(true)`.
    CalendarController(std::unique_ptr<CalendarReading> store, CalendarSettings settings,
                       std::unique_ptr<MeetingLinkSelecting> selector, Environment environment,
                       QObject* parent = nullptr);
    ~CalendarController() override;

    // --- Published state.
    CalendarAuthorization authorization() const { return authorization_; }
    // The store's own answer now, whether or not the card is on: the copy
    // above waits for the card's next refresh, which a card that is off skips.
    CalendarAuthorization storeAuthorization() const { return store_->authorization(); }
    const CalendarSnapshot& snapshot() const { return snapshot_; }
    const CalendarAgenda& agenda() const { return agenda_; }
    bool isLoading() const { return loading_; }
    bool isConnecting() const { return connecting_; }
    bool isOpeningLink() const { return openingLink_; }
    bool isResolvingLink() const { return resolvingLink_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::optional<std::string>& linkError() const { return linkError_; }
    const std::vector<MeetingLink>& links() const { return links_; }
    const std::optional<MeetingLink>& preferredLink() const { return preferredLink_; }
    const MeetingIntelligenceAvailability& intelligence() const { return intelligence_; }

    const CalendarSettings& settings() const { return settings_; }
    bool isEnabled() const { return enabled_; }
    bool isSuspended() const { return suspended_; }
    // The current time: the card, popovers and minimised corner write their
    // time texts against it.
    Date presentationDate() const { return now_(); }
    UserCalendar currentCalendar() const { return calendar_(); }

    // Set by Smart Focus: a meeting of that event was opened in the browser.
    std::function<void(const std::string& eventID)> onMeetingOpenRequested;
    // Set by Smart Focus: the user acted on the card.
    std::function<void()> onInteraction;

    // --- Operations.
    void configure(const CalendarSettings& settings);
    void setEnabled(bool enabled);
    void setSuspended(bool suspended);
    void refresh();
    // Asks for access where asking can help, else refreshes.
    void connect();
    void browse(int step);
    void pinSelection();
    void tick();
    void showNow();
    void select(const std::string& eventID, bool userInitiated);

    const CalendarEvent* event(const std::string& eventID) const;
    const CalendarSource* source(const CalendarEvent& event) const;
    // The published links for the selected event, else the detector's.
    std::vector<MeetingLink> meetingLinks(const CalendarEvent& event) const;
    // The strip of `day`, else of the selected event's day (not before today).
    // Kept until the agenda's lists or the day change, so that the card's
    // many asks a redraw cost nothing; valid until the next call for another day.
    const CalendarDayTimeline& dayTimeline(std::optional<Date> day) const;
    // How many times the agenda's lists were built from the snapshot (not the
    // selection); for tests of what an unchanged read costs.
    std::uint64_t agendaBuilds() const { return agendaBuilds_; }
    // Changes whenever the agenda's lists (and so the day strips) may have
    // changed; what is drawn from them can be kept while it stays.
    std::uint64_t agendaVersion() const { return agendaVersion_; }

    void beginFocusPreview(const std::string& eventID);
    void endFocusPreview(bool adopting);

    // The check before joining: reads the event's calendar again and hands
    // out the URL only while the event and the link are unchanged and safe.
    // The completion runs once (at once when refused). It does not tell
    // Smart Focus: the opener calls `meetingOpened` once the desktop took
    // the URL, so that a skipped or failed open acknowledges nothing.
    using OpenCompletion = std::function<void(std::optional<QUrl>)>;
    void prepareToOpen(const MeetingLink& link, const std::string& eventID, OpenCompletion completion);
    void meetingOpened(const std::string& eventID);
    // The desktop did not open the URL; `cause` (why) goes to the log.
    void reportOpenFailure(std::string_view cause);

signals:
    // After every published change.
    void changed();
    void snapshotChanged();
    void agendaChanged();

private:
    struct Question {
        std::uint64_t resolution = 0;
        CancellationToken cancellation;
        std::string eventID;
        MeetingLinkContext context;
    };
    struct Remembered {
        MeetingLinkContext context;
        std::optional<int> chosen;
    };

    void publish() { emit changed(); }
    void startRead();
    void finishRead(std::int64_t revision, const CalendarSettings& settings, CalendarReading::FetchResult result);
    void clearContent();
    void selectionTail();
    // Builds the agenda's lists again only when the snapshot, the settings
    // or the days shown changed; else only the selection follows the clock.
    // Whether anything of the agenda changed.
    bool rebuildAgenda(const CalendarSettings& settings);
    void snapshotReplaced();
    void syncLinks();
    void startChoice(const CalendarEvent& event, const MeetingLinkContext& context);
    void ask(Question question);
    void answered(const Question& question, std::optional<int> answer);
    void deadlinePassed(std::uint64_t resolution, const std::string& eventID, const MeetingLinkContext& context);
    void cancelResolution();
    void finishResolution(const std::string& eventID, const MeetingLinkContext& context, std::optional<int> chosen);
    void finishOpen(const MeetingLink& link, const CalendarEvent& listed, std::int64_t revision,
                    std::uint64_t selection, CalendarReading::FetchResult result, const OpenCompletion& completion);

    std::unique_ptr<CalendarReading> store_;
    std::unique_ptr<MeetingLinkSelecting> selector_;
    WallClock now_;
    std::function<UserCalendar()> calendar_;
    DelayScheduler* scheduler_;
    double resolutionTimeout_;

    CalendarAuthorization authorization_;
    CalendarSnapshot snapshot_;
    CalendarAgenda agenda_;
    bool loading_ = false;
    bool connecting_ = false;
    bool openingLink_ = false;
    bool resolvingLink_ = false;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> linkError_;
    std::vector<MeetingLink> links_;
    std::optional<MeetingLink> preferredLink_;
    MeetingIntelligenceAvailability intelligence_;

    CalendarSettings settings_;
    bool enabled_ = false;
    bool suspended_ = false;
    std::int64_t revision_ = 0;
    bool refreshPending_ = false;
    bool fetchRunning_ = false;
    std::uint64_t accessRequest_ = 0;  // a new value drops the running request's answer
    std::uint64_t resolutionID_ = 0;
    std::uint64_t selectionID_ = 0;
    std::optional<MeetingLinkContext> resolvingContext_;
    std::optional<std::string> resolvingEventID_;
    // The chooser holds one question at a time; a newer one waits here.
    bool questionOpen_ = false;
    std::optional<Question> waitingQuestion_;
    CancellationToken questionCancellation_;
    std::optional<DelayScheduler::Token> deadline_;
    std::optional<CalendarAgenda> focusPreviewAgenda_;
    // What the agenda's lists were built from: a count of snapshot changes,
    // the settings and the days.
    struct AgendaInputs {
        std::uint64_t snapshot = 0;
        CalendarSettings settings;
        DateInterval range;
        bool operator==(const AgendaInputs&) const = default;
    };
    std::uint64_t snapshotVersion_ = 0;
    bool linksStale_ = false;  // the chooser came or went since the links were synced
    std::optional<AgendaInputs> agendaInputs_;
    std::uint64_t agendaVersion_ = 0;  // bumped whenever the agenda's lists may change
    std::uint64_t agendaBuilds_ = 0;
    struct CachedTimeline {
        std::uint64_t agenda = 0;
        DateInterval day;
        CalendarDayTimeline timeline;
    };
    mutable std::optional<CachedTimeline> shownDay_;
    mutable std::optional<CachedTimeline> otherDay_;
    std::map<std::string, Remembered> cache_;
};

}  // namespace perchlight

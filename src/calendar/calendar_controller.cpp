/*
 * Keeps the state behind the Calendar card: the last snapshot read, the agenda built from it, the
 * selected event and its meeting links. refresh() leads through startRead() to finishRead(), which
 * rebuilds the agenda and calls syncLinks(), which may put a question to the link selector.
 * Answers arrive by callback, so counters tell whether they still apply: revision_ for reads,
 * selectionID_ for openings, resolutionID_ for link choices, accessRequest_ for access requests.
 * Refreshes share one read at a time and the selector gets one question at a time; later ones
 * wait.
 */
#include "calendar/calendar_controller.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "calendar/calendar_log.h"
#include "calendar/meeting_link_detector.h"

namespace perchlight {
namespace {

// A read error as the log says it; the store has logged the details.
const char* calendarReadErrorCause(CalendarReadError error) {
    switch (error) {
    case CalendarReadError::accessDenied: return "no access to the calendars";
    case CalendarReadError::unavailable: return "the calendars could not be read";
    case CalendarReadError::changed: return "the event changed";
    }
    return "unknown";
}

bool containsURL(const std::vector<MeetingLink>& links, const QUrl& url) {
    return std::any_of(links.begin(), links.end(), [&](const MeetingLink& link) { return link.url == url; });
}

}  // namespace

// authorization_ and intelligence_ are read through store_ and selector_, so those two must be
// declared before them in the class, and neither pointer may be null. No read starts here; the
// first comes with refresh().
CalendarController::CalendarController(std::unique_ptr<CalendarReading> store, CalendarSettings settings,
                                       std::unique_ptr<MeetingLinkSelecting> selector, Environment environment,
                                       QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      selector_(std::move(selector)),
      now_(std::move(environment.now)),
      calendar_(std::move(environment.calendar)),
      scheduler_(environment.scheduler),
      resolutionTimeout_(environment.resolutionTimeout),
      authorization_(store_->authorization()),
      intelligence_(selector_->availability()),
      settings_(std::move(settings)) {}

// Tells the chooser that the open and the waiting question are no longer wanted. deadline_ is only
// set when there is a scheduler, so scheduler_ needs no check of its own.
CalendarController::~CalendarController() {
    questionCancellation_.cancel();
    if (waitingQuestion_) waitingQuestion_->cancellation.cancel();
    if (deadline_) scheduler_->cancel(*deadline_);
}

// --- Reading.

void CalendarController::refresh() {
    if (!enabled_ || suspended_ || connecting_) return;
    authorization_ = store_->authorization();
    const bool couldChoose = intelligence_.available;
    intelligence_ = selector_->availability();
    // A chooser that came or went changes what syncLinks() would do even if the events stay the
    // same. finishRead() takes this flag and runs syncLinks() for it.
    if (intelligence_.available != couldChoose) linksStale_ = true;
    publish();
    if (authorization_ != CalendarAuthorization::authorized) {
        // A read still running was started with access; the new number makes finishRead() drop its
        // result instead of filling the cleared card.
        ++revision_;
        clearContent();
        return;
    }
    // Any number of refreshes during a read leave one flag, so one more read follows it.
    if (fetchRunning_) {
        refreshPending_ = true;
        return;
    }
    startRead();
}

void CalendarController::startRead() {
    // Revision and settings are copied for the answer: finishRead() compares the revision with the
    // current one and builds the agenda with the settings the read was made for.
    const std::int64_t revision = revision_;
    const CalendarSettings settings = settings_;
    const Date at = now_();
    loading_ = true;
    publish();
    // Set before the call, since a store that answers at once runs finishRead() inside fetch(),
    // and setting it afterwards would leave it on for good.
    fetchRunning_ = true;
    QPointer<CalendarController> self(this);
    store_->fetch(interval(settings, at, calendar_()), settings.calendarIDs,
                  [self, revision, settings](CalendarReading::FetchResult result) {
                      if (self) self->finishRead(revision, settings, std::move(result));
                  });
}

void CalendarController::finishRead(std::int64_t revision, const CalendarSettings& settings,
                                    CalendarReading::FetchResult result) {
    // An outdated result is dropped, but the flags below are still reset, or no later read could
    // start.
    if (enabled_ && !suspended_ && revision_ == revision) {
        if (auto* snapshot = std::get_if<CalendarSnapshot>(&result)) {
            // Access may have been withdrawn while the read ran, so it is asked for again before
            // the events are shown.
            const CalendarAuthorization access = store_->authorization();
            if (access == CalendarAuthorization::authorized) {
                // The minute's refresh mostly reads what is shown already:
                // then nothing is built again, announced or redrawn for it.
                const bool same = *snapshot == snapshot_;
                if (!same) {
                    snapshot_ = std::move(*snapshot);
                    snapshotReplaced();
                    emit snapshotChanged();
                }
                // The rebuild can move the selection by itself. A new selectionID_ then makes
                // finishOpen() drop an opening begun for the earlier event.
                const auto before = agenda_.selectedID;
                const bool agendaMoved = rebuildAgenda(settings);
                if (agenda_.selectedID != before) {
                    ++selectionID_;
                    linkError_.reset();
                }
                const bool hadError = errorMessage_.has_value();
                errorMessage_.reset();
                const bool chooserChanged = std::exchange(linksStale_, false);
                // publish() and syncLinks() run when the events, the agenda, a cleared error or
                // the chooser's availability call for it; an uneventful read skips both here.
                if (!same || agendaMoved || hadError || chooserChanged) {
                    publish();
                    syncLinks();
                }
            } else {
                authorization_ = access;
                clearContent();
            }
        } else {
            // Whatever went wrong, the card offers the same retry sentence.
            // Told once as a warning when it starts; the minute's retries
            // that fail alike only in the debug log.
            const char* cause = calendarReadErrorCause(std::get<CalendarReadError>(result));
            // Compared before clearContent() below, which resets errorMessage_ and with it the
            // sign that the last read failed too.
            if (errorMessage_ == calendarReadErrorText(CalendarReadError::unavailable))
                qCDebug(calendarLog()) << "calendar refresh failed again:" << cause;
            else qCWarning(calendarLog()) << "calendar refresh failed:" << cause;
            authorization_ = store_->authorization();
            clearContent();
            // Set after clearContent(), which would wipe it.
            errorMessage_ = std::string(calendarReadErrorText(CalendarReadError::unavailable));
        }
    }
    fetchRunning_ = false;
    loading_ = false;
    publish();
    // Looked at only after fetchRunning_ is off, or refresh() would just set the flag again. After
    // configure() during a read, the old result is dropped above and the new settings are read
    // from here.
    if (refreshPending_) {
        refreshPending_ = false;
        refresh();
    }
}

void CalendarController::connect() {
    if (!enabled_ || suspended_ || connecting_) return;
    const CalendarAuthorization access = store_->authorization();
    // Only these two states can be asked about; in the others refresh() takes up whatever access
    // there is now.
    if (access != CalendarAuthorization::notDetermined && access != CalendarAuthorization::writeOnly) {
        refresh();
        return;
    }
    connecting_ = true;
    errorMessage_.reset();
    publish();
    // Numbers the request. setEnabled(false) raises the number too, so an answer that comes after
    // switching off is ignored, even if the controller is on again by then.
    const std::uint64_t request = ++accessRequest_;
    QPointer<CalendarController> self(this);
    store_->requestAccess([self, request](std::optional<CalendarAuthorization> granted) {
        if (!self || self->accessRequest_ != request || !self->enabled_) return;
        // Must be off before refresh(), which returns at once while connecting_ is set.
        self->connecting_ = false;
        if (granted) {
            self->refresh();
            // Set after refresh(), because without access refresh() runs clearContent() and that
            // resets errorMessage_.
            if (self->authorization_ != CalendarAuthorization::authorized) {
                self->errorMessage_ = std::string(calendarReadErrorText(CalendarReadError::accessDenied));
            }
        } else {
            qCWarning(calendarLog()) << "calendar access could not be asked for: the store gave no answer";
            self->authorization_ = self->store_->authorization();
            self->errorMessage_ = connectFailedText;
        }
        self->publish();
    });
}

// Empties all that came from the events and drops link choices and openings under way.
// authorization_ stays as the caller left it, and so does fetchRunning_: a read still out must
// report back before another may start. Callers that want an error shown set it afterwards.
void CalendarController::clearContent() {
    snapshot_ = {};
    snapshotReplaced();
    emit snapshotChanged();
    agenda_ = {};
    agendaInputs_.reset();
    ++agendaVersion_;
    emit agendaChanged();
    links_.clear();
    preferredLink_.reset();
    loading_ = false;
    errorMessage_.reset();
    linkError_.reset();
    refreshPending_ = false;
    ++selectionID_;
    // Remembered link choices go with the events, so the chooser may be asked again for the same
    // event after a later read.
    cache_.clear();
    publish();
    cancelResolution();
}

void CalendarController::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Raised before refresh(), so that the read it starts carries the new number and one from
    // before the switch does not match.
    ++revision_;
    if (enabled) {
        refresh();
        return;
    }
    // The answer to an open access request will now be ignored, and it was what would have reset
    // connecting_, so that is done here.
    ++accessRequest_;
    connecting_ = false;
    clearContent();
}

// Suspending keeps the events and the selection in place and only stops link choices and outdates
// a running read. Resuming reads anew.
void CalendarController::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    ++revision_;
    if (suspended) {
        cancelResolution();
    } else {
        refresh();
    }
}

void CalendarController::configure(const CalendarSettings& settings) {
    if (settings == settings_) return;
    settings_ = settings;
    ++revision_;
    cancelResolution();
    // Remembered choices were made under the old settings.
    cache_.clear();
    rebuildAgenda(settings_);
    // Events of deselected calendars go at once; the calendars stay listed.
    snapshot_.events.removeIf(
        [&](const CalendarEvent& event) { return !settings_.calendarIDs.contains(event.calendarID); });
    // Also outdates agendaInputs_, so the next rebuildAgenda() builds from the trimmed events and
    // does not merely follow the clock.
    snapshotReplaced();
    emit snapshotChanged();
    selectionTail();
    refresh();
}

// To be called after any change to snapshot_: the version stands in for the whole snapshot when
// rebuildAgenda() compares its inputs.
void CalendarController::snapshotReplaced() { ++snapshotVersion_; }

// Builds the agenda only when the snapshot version, the settings or the interval around now differ
// from the last build; otherwise it just lets the agenda follow the clock. Returns false when that
// moved neither the selection nor the browsing state, and then nothing is announced. A build
// counts as a change even if the agenda comes out alike.
bool CalendarController::rebuildAgenda(const CalendarSettings& settings) {
    const Date now = now_();
    const UserCalendar calendar = calendar_();
    AgendaInputs inputs{snapshotVersion_, settings, interval(settings, now, calendar)};
    if (agendaInputs_ == inputs) {
        const auto selected = agenda_.selectedID;
        const bool browsing = agenda_.isBrowsing;
        agenda_.followClock(now);
        if (agenda_.selectedID == selected && agenda_.isBrowsing == browsing) return false;
    } else {
        agenda_.update(snapshot_, settings, now, calendar);
        agendaInputs_ = std::move(inputs);
        // Raised for a build but not for a selection moved by the clock, so the timelines cached
        // by dayTimeline() outlive such a move.
        ++agendaVersion_;
        ++agendaBuilds_;
    }
    emit agendaChanged();
    publish();
    return true;
}

// --- Selection.

void CalendarController::selectionTail() {
    // Raised even when the same event is selected again, so any selection step drops an opening
    // under way. Callers change agenda_ first, as syncLinks() works from its selection.
    ++selectionID_;
    linkError_.reset();
    publish();
    syncLinks();
}

void CalendarController::browse(int step) {
    // Reported before the check below, so it counts as an interaction even while switched off or
    // suspended.
    if (onInteraction) onInteraction();
    if (!enabled_ || suspended_) return;
    agenda_.browse(step);
    emit agendaChanged();
    selectionTail();
}

// With userInitiated false the selection changes without being reported as an interaction.
void CalendarController::select(const std::string& eventID, bool userInitiated) {
    if (userInitiated && onInteraction) onInteraction();
    agenda_.select(eventID);
    emit agendaChanged();
    selectionTail();
}

void CalendarController::showNow() {
    if (onInteraction) onInteraction();
    agenda_.showNow(now_());
    emit agendaChanged();
    selectionTail();
}

// Skips selectionTail(): selectionID_ stays, so an opening or a link choice under way for this
// event carries on.
void CalendarController::pinSelection() {
    if (onInteraction) onInteraction();
    agenda_.pinSelection();
    emit agendaChanged();
    publish();
}

void CalendarController::tick() {
    if (!enabled_ || suspended_ || authorization_ != CalendarAuthorization::authorized) return;
    // The card ticks every 15 seconds; mostly the agenda stays as it was, and
    // an announced change would redraw the card and re-place the corner.
    const auto before = agenda_.selectedID;
    if (!rebuildAgenda(settings_)) return;
    // rebuildAgenda() has announced the change already; the links need work only if another event
    // is selected now.
    if (agenda_.selectedID != before) selectionTail();
}

// Looks through the timed events first, then the all-day ones. The pointer leads into agenda_, so
// it must not be kept across a change to the agenda.
const CalendarEvent* CalendarController::event(const std::string& eventID) const {
    for (const auto* list : {&agenda_.events, &agenda_.allDay}) {
        for (const CalendarEvent& candidate : *list) {
            if (candidate.id == eventID) return &candidate;
        }
    }
    return nullptr;
}

const CalendarSource* CalendarController::source(const CalendarEvent& event) const {
    for (const CalendarSource& calendar : snapshot_.calendars) {
        if (calendar.id == event.calendarID) return &calendar;
    }
    return nullptr;
}

std::vector<MeetingLink> CalendarController::meetingLinks(const CalendarEvent& event) const {
    // links_ was filled by syncLinks() for the selected event; for others the links are detected
    // on each call.
    if (agenda_.selectedID == event.id) return links_;
    return MeetingLinkDetector::links(event);
}

const CalendarDayTimeline& CalendarController::dayTimeline(std::optional<Date> day) const {
    const UserCalendar calendar = calendar_();
    const Date now = now_();
    const Date today = calendar.startOfDay(now);
    Date date = today;
    if (day) {
        date = *day;
    } else if (const CalendarEvent* chosen = agenda_.selected()) {
        // An event that began before today is shown on today's strip: with a start at 22:00
        // yesterday, the later of the two dates is today's midnight.
        date = std::max(chosen->start, today);
    }
    const DateInterval range = calendar.day(date);
    // A day asked for by name has its own slot, so looking at another day does not push out the
    // timeline of the shown one. The returned reference leads into the slot, and a later call may
    // rebuild it.
    std::optional<CachedTimeline>& slot = day ? otherDay_ : shownDay_;
    if (!slot || slot->agenda != agendaVersion_ || !(slot->day == range)) {
        slot = CachedTimeline{agendaVersion_, range,
                              CalendarDayTimeline::make(date, agenda_.events, agenda_.allDay, now, calendar)};
    }
    CalendarDayTimeline& timeline = slot->timeline;
    // The now mark is worked out on every call, since a cached timeline would keep the time of its
    // making. The end is excluded: at midnight the mark is gone from the day just over.
    if (now >= timeline.interval.start && now < timeline.interval.end) {
        timeline.nowFraction = timeline.fraction(now);
    } else {
        timeline.nowFraction.reset();
    }
    return timeline;
}

void CalendarController::beginFocusPreview(const std::string& eventID) {
    if (!event(eventID)) return;
    // The whole agenda is kept, not just the selected ID, so that ending the preview can bring
    // back the browsing state too. While it is kept, syncLinks() does not ask the chooser.
    focusPreviewAgenda_ = agenda_;
    agenda_.select(eventID);
    emit agendaChanged();
    selectionTail();
}

void CalendarController::endFocusPreview(bool adopting) {
    if (!focusPreviewAgenda_) return;
    CalendarAgenda saved = std::move(*focusPreviewAgenda_);
    focusPreviewAgenda_.reset();
    if (adopting) return;
    agenda_ = std::move(saved);
    // agendaInputs_ describes the agenda just replaced, and a read during the preview may have
    // brought other events. Without it rebuildAgenda() has to build the restored agenda from the
    // current snapshot.
    agendaInputs_.reset();
    rebuildAgenda(settings_);
    selectionTail();
}

// --- Meeting links.

void CalendarController::syncLinks() {
    const CalendarEvent* chosen = agenda_.selected();
    if (!enabled_ || suspended_ || authorization_ != CalendarAuthorization::authorized || !chosen) {
        links_.clear();
        preferredLink_.reset();
        publish();
        cancelResolution();
        return;
    }
    // Copied, so that the steps below do not depend on agenda_ staying unchanged across publish().
    const CalendarEvent event = *chosen;
    const MeetingLinkContext context = MeetingLinkContext::make(event);
    // A question about this very event with the same context is left running; any other is
    // dropped.
    if (!(resolvingEventID_ == event.id && resolvingContext_ == context)) cancelResolution();

    links_ = context.links;
    preferredLink_.reset();
    const auto withProvider =
        std::count_if(links_.begin(), links_.end(), [](const MeetingLink& l) { return l.provider; });
    // A single link with a known provider is preferred without asking. Two plain links and one
    // with a provider give the latter; two with providers, or none, leave the choice open.
    if (withProvider == 1) {
        preferredLink_ = *std::find_if(links_.begin(), links_.end(), [](const MeetingLink& l) { return l.provider; });
    }
    publish();

    // The context must match too, since the remembered index only means something for the same
    // links. A remembered answer of no choice also ends here, so the chooser is not asked the same
    // thing twice.
    if (const auto remembered = cache_.find(event.id);
        remembered != cache_.end() && remembered->second.context == context) {
        cancelResolution();
        const auto chosenIndex = remembered->second.chosen;
        if (chosenIndex && *chosenIndex >= 0 && static_cast<std::size_t>(*chosenIndex) < links_.size()) {
            preferredLink_ = links_[static_cast<std::size_t>(*chosenIndex)];
            publish();
        }
        return;
    }
    if (preferredLink_ || links_.empty() || !settings_.smartMeetingLinks || !intelligence_.available ||
        focusPreviewAgenda_) {
        cancelResolution();
        return;
    }
    if (resolvingContext_) return;  // the same question is already on its way
    startChoice(event, context);
}

void CalendarController::startChoice(const CalendarEvent& event, const MeetingLinkContext& context) {
    cancelResolution();
    // Read after cancelResolution(), which raises the number, so the question belongs to the new
    // resolution.
    const std::uint64_t resolution = resolutionID_;
    resolvingContext_ = context;
    resolvingEventID_ = event.id;
    resolvingLink_ = true;
    publish();

    Question question{resolution, CancellationToken{}, event.id, context};
    questionCancellation_ = question.cancellation;
    if (questionOpen_) {
        // One question at a time: this one follows when the chooser is done
        // with the abandoned one.
        waitingQuestion_ = std::move(question);
    } else {
        ask(std::move(question));
    }
    // The time runs from here even if the question still has to wait for the chooser. Without a
    // scheduler there is no time limit.
    if (scheduler_) {
        QPointer<CalendarController> self(this);
        deadline_ = scheduler_->schedule(resolutionTimeout_, [self, resolution, eventID = event.id, context] {
            if (self) self->deadlinePassed(resolution, eventID, context);
        });
    }
}

void CalendarController::ask(Question question) {
    questionOpen_ = true;
    QPointer<CalendarController> self(this);
    // Copied out before the call, because the callback moves question into itself and the order in
    // which arguments are evaluated is not fixed.
    const MeetingLinkContext context = question.context;
    const CancellationToken cancellation = question.cancellation;
    selector_->choose(context, cancellation, [self, question = std::move(question)](std::optional<int> answer) {
        if (self) self->answered(question, answer);
    });
}

void CalendarController::answered(const Question& question, std::optional<int> answer) {
    questionOpen_ = false;
    const CalendarEvent* chosen = agenda_.selected();
    if (!question.cancellation.isCancelled() && resolutionID_ == question.resolution && chosen &&
        chosen->id == question.eventID) {
        // With three links, 0 to 2 are accepted; anything else counts as no choice.
        const bool inside = answer && *answer >= 0 && static_cast<std::size_t>(*answer) < question.context.links.size();
        finishResolution(question.eventID, question.context, inside ? answer : std::nullopt);
    }
    // Runs after outdated answers too, as the chooser is free again either way. A question
    // cancelled while it waited is not asked.
    if (waitingQuestion_) {
        Question next = std::move(*waitingQuestion_);
        waitingQuestion_.reset();
        if (!next.cancellation.isCancelled()) ask(std::move(next));
    }
}

void CalendarController::deadlinePassed(std::uint64_t resolution, const std::string& eventID,
                                        const MeetingLinkContext& context) {
    deadline_.reset();
    if (resolutionID_ != resolution) return;
    questionCancellation_.cancel();
    ++resolutionID_;  // a late answer is dropped
    // Stored as no choice, so syncLinks() does not repeat the question for the same links.
    finishResolution(eventID, context, std::nullopt);
}

void CalendarController::cancelResolution() {
    // Outdates any answer or deadline still to come. questionOpen_ is left alone: the chooser
    // still has to call back, and until then a new question waits.
    ++resolutionID_;
    questionCancellation_.cancel();
    if (deadline_) {
        scheduler_->cancel(*deadline_);
        deadline_.reset();
    }
    resolvingContext_.reset();
    resolvingEventID_.reset();
    resolvingLink_ = false;
    publish();
}

void CalendarController::finishResolution(const std::string& eventID, const MeetingLinkContext& context,
                                          std::optional<int> chosen) {
    if (deadline_) {
        scheduler_->cancel(*deadline_);
        deadline_.reset();
    }
    resolvingLink_ = false;
    resolvingContext_.reset();
    resolvingEventID_.reset();
    // Checked before the insert, and emptied as a whole: with a limit of 2 a third event is still
    // added, and a fourth starts again with only itself.
    if (cache_.size() > cacheLimit) cache_.clear();
    cache_[eventID] = Remembered{context, chosen};
    if (chosen) {
        preferredLink_ = context.links[static_cast<std::size_t>(*chosen)];
    } else {
        preferredLink_.reset();
    }
    publish();
}

// --- Joining.

void CalendarController::prepareToOpen(const MeetingLink& link, const std::string& eventID, OpenCompletion completion) {
    const CalendarEvent* listed = event(eventID);
    // The order matters: listed is tested for null before it is used. The link must also be among
    // those detected in the listed event.
    if (!enabled_ || suspended_ || openingLink_ || store_->authorization() != CalendarAuthorization::authorized ||
        !listed || !settings_.calendarIDs.contains(listed->calendarID) ||
        !containsURL(MeetingLinkDetector::links(*listed), link.url)) {
        completion(std::nullopt);
        return;
    }
    // finishOpen() compares both numbers, so new settings or another selection during the read
    // stop the opening.
    const std::int64_t revision = revision_;
    const std::uint64_t selection = selectionID_;
    openingLink_ = true;
    linkError_.reset();
    publish();
    QPointer<CalendarController> self(this);
    // Reads the event's calendar again right before opening. The event is captured as a copy,
    // since the agenda it sits in may be replaced by the time the answer comes.
    store_->fetch(interval(settings_, now_(), calendar_()), {listed->calendarID},
                  [self, link, listedEvent = *listed, revision, selection,
                   completion = std::move(completion)](CalendarReading::FetchResult result) {
                      if (!self) {
                          completion(std::nullopt);
                          return;
                      }
                      self->finishOpen(link, listedEvent, revision, selection, std::move(result), completion);
                  });
}

void CalendarController::finishOpen(const MeetingLink& link, const CalendarEvent& listed, std::int64_t revision,
                                    std::uint64_t selection, CalendarReading::FetchResult result,
                                    const OpenCompletion& completion) {
    // Taken once at the start, because the refresh() calls below can raise both numbers.
    const bool current = revision_ == revision && selectionID_ == selection;
    const auto fail = [&](std::optional<std::string> text) {
        // The error is shown only while the same selection still stands; otherwise the opening
        // ends without a word. openingLink_ is reset and completion is called in both cases.
        if (text && enabled_ && current) {
            linkError_ = std::move(text);
            publish();
            refresh();
        }
        openingLink_ = false;
        publish();
        completion(std::nullopt);
    };
    const auto* snapshot = std::get_if<CalendarSnapshot>(&result);
    if (!snapshot) {
        const CalendarReadError error = std::get<CalendarReadError>(result);
        qCWarning(calendarLog()) << "meeting link not opened: its event could not be read again:"
                                 << calendarReadErrorCause(error);
        fail(std::string(calendarReadErrorText(error)));
        return;
    }
    if (!enabled_ || suspended_ || !current) {
        fail(std::nullopt);
        return;
    }
    if (store_->authorization() != CalendarAuthorization::authorized) {
        refresh();
        fail(std::nullopt);
        return;
    }
    const auto reread = std::find_if(snapshot->events.begin(), snapshot->events.end(),
                                     [&](const CalendarEvent& event) { return event.id == listed.id; });
    // The event must still be there with the same times and in a chosen calendar, neither
    // cancelled nor declined, and the link must be found again in the event as just read.
    const bool changed = reread == snapshot->events.end() || reread->isCancelled || reread->isDeclined ||
                         reread->start != listed.start || reread->end != listed.end ||
                         !settings_.calendarIDs.contains(reread->calendarID) ||
                         !containsURL(MeetingLinkDetector::links(*reread), link.url) ||
                         !MeetingLinkDetector::safeWebURL(link.url);
    if (changed) {
        qCDebug(calendarLog()) << "meeting link not opened: its event or link changed since it was shown";
        fail(std::string(calendarReadErrorText(CalendarReadError::changed)));
        return;
    }
    // Reset before completion, so that a caller may start another opening from within it.
    openingLink_ = false;
    publish();
    completion(link.url);
}

void CalendarController::meetingOpened(const std::string& eventID) {
    if (onMeetingOpenRequested) onMeetingOpenRequested(eventID);
}

void CalendarController::reportOpenFailure(std::string_view cause) {
    // The address stays out of the log: a meeting link may carry its passcode.
    qCWarning(calendarLog()).noquote() << "meeting link not opened:"
                                       << QString::fromUtf8(cause.data(), static_cast<qsizetype>(cause.size()));
    // The cause goes only to the log. This text stays until the selection changes, the content is
    // cleared or another opening starts.
    linkError_ = openFailedText;
    publish();
}

}  // namespace perchlight

/*
 * Builds the corner's card widgets and registers a maker for each card with the registry. Apart
 * from media, each maker asks the model for its feature's service and returns null when there is
 * none, so an absent service means no card. A built card is kept in step with AppModel::changed,
 * and its callbacks lead back into the model. Those callbacks hold the model by reference and the
 * cards hold their services by reference or pointer, so both must outlive the widgets. Where a
 * card has menu items of its own, followModel must run before ownItemsFirst, because both set the
 * one menu filler.
 */
#include "shell/feature_cards.h"

#include <QMenu>

#include "agents/agents_card.h"
#include "agents/agents_service.h"
#include "calendar/calendar_card.h"
#include "calendar/calendar_controller.h"
#include "calendarstore/calendar_store_choice.h"
#include "shell/app_model.h"
#include "shell/corner_card_registry.h"
#include "shell/feature_services.h"
#include "shell/agents_service_feature.h"
#include "shell/linux_app_services.h"
#include "shell/media_card_host.h"
#include "shell/smart_focus_feature.h"
#include "smartfocus/smart_focus_coordinator.h"
#include "reminders/reminder_list_open_model.h"
#include "reminders/reminders_card.h"
#include "reminders/reminders_controller.h"
#include "systemstats/system_stats_card.h"
#include "systemstats/system_stats_monitor.h"
#include "timers/countdown_timer_service.h"
#include "timers/pomodoro_card.h"
#include "timers/pomodoro_service.h"
#include "timers/timer_card.h"
#include "usage/ai_usage_card.h"
#include "usage/ai_usage_page_actions.h"
#include "usage/ai_usage_service.h"

namespace perchlight {

namespace {

// The tint the System Stats card draws its figures in.
const QColor kSystemStatsTint(48, 176, 199);

// Keeps a card's corner, shape and colours in step with the model.
void followModel(CornerCardWidget* card, const CornerCardContext& context) {
    AppModel& model = context.model;
    // The context is only borrowed for this call, so its dark function is copied into the lambda,
    // while the model is held by reference.
    auto sync = [card, &model, dark = context.dark] {
        card->setCorner(model.effectiveCorner());
        card->setShapeStyle(model.effectiveCornerShape());
        card->setDark(dark());
    };
    // Run once by hand, because the signal reports only later changes and a new card would
    // otherwise keep its default look until the next one.
    sync();
    // Passing the card as the context object ends the connection when the card is destroyed, so
    // sync never runs on a dead pointer.
    QObject::connect(&model, &AppModel::changed, card, sync);
    // The plain filler offers the corner's options alone; a later call to ownItemsFirst replaces
    // it.
    card->setMenuFiller(context.fillMenu);
}

// The card's own menu items come first, then the corner's card options.
template <typename Card>
void ownItemsFirst(Card* card, const CornerCardContext& context) {
    // The filler is copied because the context may be gone by the time the menu opens. This is a
    // template because fillOwnMenu is called on the concrete card type.
    card->setMenuFiller([card, fill = context.fillMenu](QMenu& menu) {
        card->fillOwnMenu(menu);
        if (fill) fill(menu);
    });
}

QWidget* makeSystemStatsCard(const CornerCardContext& context, QWidget* parent) {
    SystemStatsFeature* feature = context.model.systemStats();
    SystemStatsMonitor* monitor = feature ? feature->service() : nullptr;
    // Null covers two cases: the feature was not built, or it is an adapter that keeps the default
    // service(), which returns null.
    if (!monitor) return nullptr;
    auto* card = new SystemStatsCard(kSystemStatsTint, parent);
    followModel(card, context);
    // Settings go in before the snapshot, so the new figures meet the current settings. The
    // monitor is not checked again here.
    auto sync = [card, monitor] {
        card->setSettings(monitor->settings());
        card->setSnapshot(monitor->snapshot());
    };
    sync();
    QObject::connect(monitor, &SystemStatsMonitor::snapshotChanged, card, sync);
    // New figures arrive through the monitor's signal; this second connection lets the card pick
    // up changed settings without waiting for the next snapshot.
    QObject::connect(&context.model, &AppModel::changed, card, sync);
    return card;
}

QWidget* makePomodoroCard(const CornerCardContext& context, QWidget* parent) {
    PomodoroFeature* feature = context.model.pomodoro();
    PomodoroService* service = feature ? feature->service() : nullptr;
    if (!service) return nullptr;
    auto* card = new PomodoroCard(*service, parent);
    followModel(card, context);
    return card;
}

QWidget* makeTimerCard(const CornerCardContext& context, QWidget* parent) {
    CountdownFeature* feature = context.model.timer();
    CountdownTimerService* service = feature ? feature->service() : nullptr;
    if (!service) return nullptr;
    auto* card = new TimerCard(*service, parent);
    AppModel& model = context.model;
    // Reports to the model when editing in the card begins and ends, since the model cannot see
    // the card's input state by itself.
    card->onEditingChanged = [&model](bool editing) { model.setTimerEditing(editing); };
    followModel(card, context);
    return card;
}

QWidget* makeAIUsageCard(const CornerCardContext& context, QWidget* parent) {
    // The model knows this feature only as something to switch on and off, so of() casts down to
    // the Linux adapter to reach the service. Any other adapter gives null and no card.
    AIUsageService* service = AIUsageServiceFeature::of(context.model.aiUsage());
    if (!service) return nullptr;
    auto* card = new AIUsageCard(*service, parent);
    AppModel& model = context.model;
    card->openSettings = [&model] { model.openSettings(SettingsPageID::aiUsage); };
    card->openURL = AIUsagePageActions::standard().openURL;
    card->reduceMotion = context.reduceMotion;
    followModel(card, context);
    // The card's own items come first, then the corner's card options.
    ownItemsFirst(card, context);
    return card;
}

QWidget* makeAgentsCard(const CornerCardContext& context, QWidget* parent) {
    AgentsService* service = AgentsServiceFeature::of(context.model.agents());
    if (!service) return nullptr;
    auto* card = new AgentsCard(*service, parent);
    AppModel& model = context.model;
    card->openSettings = [&model] { model.openSettings(SettingsPageID::agents); };
    // Announces the popover's window to the model's interaction tracking before it shows, as the
    // calendar card does too.
    card->popoverWillShow = [&model](QWidget* window) { model.interactions().trackPopover(window); };
    followModel(card, context);
    ownItemsFirst(card, context);
    return card;
}

QWidget* makeCalendarCard(const CornerCardContext& context, QWidget* parent) {
    // The feature is tested before its controller is asked for, so a missing feature and a feature
    // without a controller both end in the null return below.
    CalendarController* calendar = context.model.calendar() ? context.model.calendar()->controller() : nullptr;
    if (!calendar) return nullptr;
    auto* card = new CalendarCard(*calendar, parent);
    AppModel& model = context.model;
    card->openMeetingLink = [&model](const MeetingLink& link, const std::string& eventID) {
        model.openMeetingLink(link, eventID);
    };
    card->openCalendarSettings = [&model] { model.openSettings(SettingsPageID::calendar); };
    // The store status is read on each call rather than when the card is built, so a store that
    // changes later is answered correctly without a new card.
    card->readsDesktopStore = [&model] { return remindersStorePlace(model.calendarStoreStatus()).desktop; };
    // Gives the explanation only while the desktop calendars part is missing; in every other state
    // the text is empty.
    card->storeAbsence = [&model] {
        return std::string(desktopCalendarsPartIsMissing(model.calendarStoreStatus()) ? desktopCalendarsPartMissing
                                                                                      : "");
    };
    card->popoverWillShow = [&model](QWidget* window) { model.interactions().trackPopover(window); };
    followModel(card, context);
    ownItemsFirst(card, context);
    return card;
}

QWidget* makeRemindersCard(const CornerCardContext& context, QWidget* parent) {
    RemindersController* reminders = context.model.reminders() ? context.model.reminders()->controller() : nullptr;
    if (!reminders) return nullptr;
    // Unlike the controller, the opener is optional: the card is built with a null pointer when
    // there is none.
    ReminderListOpenModel* opener =
        context.model.reminderListOpener() ? context.model.reminderListOpener()->model() : nullptr;
    auto* card = new RemindersCard(*reminders, opener, systemUptimeClock(), systemWallClock(), parent);
    AppModel& model = context.model;
    card->openSelectedList = [&model] { model.openSelectedReminderList(); };
    card->newReminder = [&model] { model.newReminderInSelectedList(); };
    card->openSettings = [&model] { model.openSettings(SettingsPageID::reminders); };
    // The handler on the model may be unset; the app's own reminders settings page then stands in
    // for it.
    card->openAccessSettings = [&model] {
        if (model.openRemindersPrivacySettings) {
            model.openRemindersPrivacySettings();
        } else {
            model.openSettings(SettingsPageID::reminders);
        }
    };
    // There is no fallback here: without a handler on the model the click does nothing.
    card->openFolder = [&model] {
        if (model.openRemindersApp) model.openRemindersApp();
    };
    card->openFolderTitle = [&model] {
        return remindersOpenAppTitle(remindersStorePlace(model.calendarStoreStatus()));
    };
    card->storeAbsence = [&model] {
        return std::string(desktopCalendarsPartIsMissing(model.calendarStoreStatus()) ? desktopCalendarsPartMissingLines
                                                                                      : "");
    };
    // Both conditions must hold. With the calendar as the visible app the answer is false even
    // when showPlayer() is true.
    card->canComplete = [&model] {
        return model.visibleApp() == CornerApp::reminders && model.preferences().showPlayer();
    };
    // Finds the item of the Smart Focus preview shown now. A null feature or one of another type
    // makes the cast give null, and a coordinator may have no presentation; each case yields no
    // highlight.
    card->highlightedID = [&model]() -> std::optional<std::string> {
        const auto* feature = dynamic_cast<SmartFocusCoordinatorFeature*>(model.smartFocus());
        const SmartFocusCoordinator* coordinator = feature ? feature->coordinator() : nullptr;
        if (!coordinator || !coordinator->presentation()) return std::nullopt;
        return coordinator->presentation()->event.target().itemID;
    };
    card->reduceMotion = context.reduceMotion;
    followModel(card, context);
    ownItemsFirst(card, context);
    // Smart Focus, the corner's visibility and the preview change what the rows allow.
    QObject::connect(&model, &AppModel::changed, card, &RemindersCard::refresh);
    return card;
}

}  // namespace

void addFeatureCards(CornerCardRegistry& registry) {
    // Media needs a lambda because its host takes parts of the context instead of a service. It is
    // created without a null check, so this maker always returns a widget.
    registry.add(CornerApp::media, [](const CornerCardContext& context, QWidget* parent) -> QWidget* {
        return new MediaCardHost(context.model, context.dark, context.fillMenu, parent);
    });
    // Registration is unconditional; whether a card exists is decided when its maker runs and
    // looks for the service.
    registry.add(CornerApp::systemStats, makeSystemStatsCard);
    registry.add(CornerApp::pomodoro, makePomodoroCard);
    registry.add(CornerApp::timer, makeTimerCard);
    registry.add(CornerApp::aiUsage, makeAIUsageCard);
    registry.add(CornerApp::calendar, makeCalendarCard);
    registry.add(CornerApp::agents, makeAgentsCard);
    registry.add(CornerApp::reminders, makeRemindersCard);
}

}  // namespace perchlight

/*
 * Maps page ids to functions that build one settings page each from the AppModel. Where a page
 * needs a controller or service, its function fetches that first and returns null if the model has
 * none. The views get callbacks that read and write the preferences, and change signals lead back
 * to their refresh, so an edit made elsewhere shows up too. All but the Apps page then pass
 * through withEnableCard. The Calendar and Reminders pages share calendarSourceRow, which writes
 * the chosen store and then shows the one in use. The callbacks hold references to the model and
 * its key value store, so both must outlive the pages.
 */
#include <QLineEdit>
#include <QVBoxLayout>

#include "agents/agents_settings_view.h"

#include "calendar/calendar_controller.h"
#include "calendar/calendar_settings_view.h"
#include "calendarstore/calendar_folder_settings.h"
#include "platform/key_value_store.h"
#include "calendarstore/calendar_store_choice.h"
#include "reminders/reminders_controller.h"
#include "reminders/reminders_settings_view.h"
#include "settings/calendar_folder_row.h"
#include "settings/settings_controls.h"
#include "settings/settings_kit.h"
#include "settingswindow/app_enable_settings_view.h"
#include "settingswindow/apps_settings_view.h"
#include "settingswindow/settings_view.h"
#include "shell/agents_service_feature.h"
#include "shell/app_model.h"
#include "shell/feature_services.h"
#include "shell/linux_app_services.h"
#include "systemstats/system_stats_settings_view.h"
#include "timers/pomodoro_settings_view.h"
#include "timers/timer_settings_view.h"
#include "usage/ai_usage_settings_view.h"

namespace perchlight {

namespace {

// "Calendars from": the desktop's calendar store or the calendar folder, one
// choice for the Reminders and Calendar pages. Its note says which is in use
// and, for the desktop store, whether it answers: both asked of the stores
// themselves (a new user's cards are off and stand still). `following` is
// told the store in use each time it is shown.
QWidget* calendarSourceRow(AppModel& model, std::function<void(CalendarStoreKind)> following = {}) {
    // The lambdas below keep this reference after the function returns, so the store must live
    // longer than the row.
    KeyValueStore& settings = model.preferences().store();
    // Either controller may be null. The row still works then: it skips that card's refresh and
    // its changed signal.
    RemindersController* reminders = model.reminders() ? model.reminders()->controller() : nullptr;
    CalendarController* calendar = model.calendar() ? model.calendar()->controller() : nullptr;
    const CalendarStoreStatus* status = model.calendarStoreStatus();
    // A missing status, or one without a desktopState callback, reads as idle, so the callers
    // below need no null checks of their own.
    const auto state = [status] {
        return status && status->desktopState ? status->desktopState() : DesktopStoreState::idle;
    };
    // The status's own answer wins. Without it the store is worked out from three things: the
    // stored choice, whether a calendar folder is set, and the desktop state, which is idle if
    // there is no status at all.
    const auto inUse = [&settings, status, state] {
        if (status && status->inUse) return status->inUse();
        return calendarStoreInUse(storedCalendarStoreChoice(settings), !storedCalendarFolder(settings).empty(),
                                  state());
    };
    auto* picker = new SettingsPicker;
    picker->setAccessibleName(QStringLiteral("Calendars from"));
    // The picker carries plain integers, so the enum is cast here and cast back in the valueChosen
    // handler.
    picker->addEntry(QStringLiteral("Desktop calendars"), static_cast<long long>(CalendarStoreKind::desktop));
    picker->addEntry(QStringLiteral("Calendar folder"), static_cast<long long>(CalendarStoreKind::folder));
    auto* row = new SettingsRow(QStringLiteral("Calendars from"), QString(), picker);
    // Captures by value because copies of it live on in the connections below, long after this
    // function's locals are gone.
    const auto show = [row, picker, inUse, state, following] {
        const CalendarStoreKind kind = inUse();
        // Selects the store in use, not the one last picked. If the user picks the desktop store
        // but inUse still answers folder, the picker goes back to folder.
        picker->selectValue(static_cast<long long>(kind));
        row->setSubtitle(QString::fromStdString(calendarStoreNote(kind, state())));
        if (following) following(kind);
    };
    // The row was made with an empty subtitle, so this first call fills it in. It also tells
    // `following` the starting store before this function returns, so whatever that callback
    // touches must exist by then.
    show();
    QObject::connect(picker, &SettingsPicker::valueChosen, row,
                     [&settings, reminders, calendar, show](long long value) {
                         // The choice must be stored before the refreshes below, or the cards
                         // would read the old one.
                         storeCalendarStoreChoice(settings, static_cast<CalendarStoreKind>(value));
                         // Both cards read the chosen store from their next refresh on.
                         if (reminders) reminders->refresh();
                         if (calendar) calendar->refresh();
                         // Called directly as well, since with neither controller present no
                         // changed signal would follow to update the note.
                         show();
                     });
    // The row is the context object of these connections, so Qt drops them when it is destroyed
    // and show can't run on a deleted row.
    if (reminders) QObject::connect(reminders, &RemindersController::changed, row, show);
    if (calendar) QObject::connect(calendar, &CalendarController::changed, row, show);
    // The store says when its connection settles or its calendars change,
    // whether or not either card is on to refresh.
    if (model.reminders()) QObject::connect(model.reminders(), &RemindersFeature::storeChanged, row, show);
    if (model.calendar()) QObject::connect(model.calendar(), &CalendarFeature::storeChanged, row, show);
    return row;
}

// Feature folders build their pages from the kit without the root model, so
// the window puts the card's enable switch under the page's title for them.
QWidget* withEnableCard(QWidget* page, AppModel& model, CornerApp app) {
    auto* card = new AppEnableSettingsView(model, app);
    // findChild searches the whole tree below the page. Index 1 puts the card right after the
    // first item of that page's stack, the title.
    if (auto* stack = page->findChild<SettingsPage*>()) {
        stack->stack()->insertWidget(1, card);
        return page;
    }
    // A page without a SettingsPage inside gets a wrapper with the card on top. Callers must
    // therefore use the returned widget, which is not always the page they passed in.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(card);
    column->addWidget(page);
    return holder;
}

// A timer page dims its controls while its card is off.
template <typename Page>
QWidget* followingEnabledApp(Page* page, AppModel& model, CornerApp app) {
    // Works for a Page type that has setAppEnabled(bool). It runs once now for the starting state
    // and again on each appsChanged, until the page, as context object, is destroyed.
    auto sync = [page, &model, app] { page->setAppEnabled(model.preferences().apps().isEnabled(app)); };
    sync();
    QObject::connect(&model.preferences(), &Preferences::appsChanged, page, sync);
    return withEnableCard(page, model, app);
}

}  // namespace

// The entries are functions without captures, so no widget is built until one is called with a
// model. A caller has to expect null from the entries that depend on a controller or service.
std::map<SettingsPageID, SettingsView::PageFactory> featureSettingsPages() {
    std::map<SettingsPageID, SettingsView::PageFactory> pages;
    pages[SettingsPageID::systemStats] = [](AppModel& model) -> QWidget* {
        Preferences& preferences = model.preferences();
        auto* view = new SystemStatsSettingsView(
            [&preferences] { return preferences.systemStats(); },
            [&preferences](const SystemStatsSettings& settings) { preferences.setSystemStats(settings); });
        // Brings changes made outside the view back into it. The view itself knows just the two
        // callbacks above, not Preferences.
        QObject::connect(&preferences, &Preferences::systemStatsChanged, view, &SystemStatsSettingsView::refresh);
        return withEnableCard(view, model, CornerApp::systemStats);
    };
    pages[SettingsPageID::calendar] = [](AppModel& model) -> QWidget* {
        CalendarController* calendar = model.calendar() ? model.calendar()->controller() : nullptr;
        // The view takes the controller by reference, so there is no page to build without one.
        if (!calendar) return nullptr;
        Preferences& preferences = model.preferences();
        auto* view = new CalendarSettingsView(
            *calendar, [&preferences] { return preferences.calendar(); },
            [&preferences](const CalendarSettings& settings) { preferences.setCalendar(settings); },
            [&model] { return model.preferences().apps().isEnabled(CornerApp::calendar); });
        KeyValueStore& settings = preferences.store();
        // The values in the braces go by position: read the folder, choose a folder, read the
        // addresses, write the addresses, build the source row, and tell whether the desktop store
        // is in use.
        view->showStoreSettings(
            {[&settings] { return storedCalendarFolder(settings); },
             [&settings](std::function<void()> finished) {
                 // The chosen path is dropped here. `finished` runs whether the result holds a
                 // path or not, and the folder is read again through the first callback.
                 chooseCalendarFolder(settings, [finished](std::optional<std::string>) {
                     if (finished) finished();
                 });
             },
             [&settings] { return settings.stringValue(CalendarFolderKeys::addresses).value_or(""); },
             [&settings](const std::string& text) { settings.setValue(CalendarFolderKeys::addresses, text); },
             [&model, view] { return calendarSourceRow(model, [view](CalendarStoreKind) { view->refresh(); }); },
             [&model] {
                 // Asked afresh on each call, because the source row can change the answer while
                 // the page is open. Without a status or its inUse callback the answer is false.
                 const CalendarStoreStatus* status = model.calendarStoreStatus();
                 return status && status->inUse && status->inUse() == CalendarStoreKind::desktop;
             }});
        QObject::connect(&preferences, &Preferences::calendarChanged, view, &CalendarSettingsView::refresh);
        // The view also asks whether the card is enabled, and that can change without
        // calendarChanged, so it listens to appsChanged too.
        QObject::connect(&preferences, &Preferences::appsChanged, view, &CalendarSettingsView::refresh);
        return withEnableCard(view, model, CornerApp::calendar);
    };
    pages[SettingsPageID::reminders] = [](AppModel& model) -> QWidget* {
        RemindersController* reminders = model.reminders() ? model.reminders()->controller() : nullptr;
        if (!reminders) return nullptr;
        RemindersSettingsView::Actions actions;
        actions.isCardEnabled = [&model] { return model.preferences().apps().isEnabled(CornerApp::reminders); };
        KeyValueStore& settings = model.preferences().store();
        actions.chooseFolder = [reminders, &settings] {
            // An empty result means no folder was chosen, and the reminders are then left as they
            // are.
            chooseCalendarFolder(settings, [reminders](std::optional<std::string> chosen) {
                if (chosen) reminders->refresh();
            });
        };
        actions.folderRows = [reminders, &settings, &model]() -> QWidget* {
            auto* card = new SettingsCard;
            auto* folder = new CalendarFolderRow([&settings] { return storedCalendarFolder(settings); },
                                                 [reminders, &settings](std::function<void()> finished) {
                                                     chooseCalendarFolder(settings, [reminders, finished](auto chosen) {
                                                         // `finished` runs in either case and comes before
                                                         // the refresh, which needs a chosen folder.
                                                         if (finished) finished();
                                                         if (chosen) reminders->refresh();
                                                     });
                                                 });
            // A program and its arguments, never run through a shell; empty
            // opens the list's folder with the desktop's handler.
            auto* command = new QLineEdit;
            command->setAccessibleName(QStringLiteral("Open lists with"));
            // A placeholder is shown while the field is empty and is never part of its text, so it
            // doesn't get stored.
            command->setPlaceholderText(QStringLiteral("xdg-open {folder}"));
            command->setMinimumWidth(220);
            command->setText(
                QString::fromStdString(settings.stringValue(CalendarFolderKeys::openListsWith).value_or("")));
            // editingFinished comes on Return or when the field loses focus, not on each key, so a
            // half-typed command isn't stored along the way. Outer spaces are cut: " xdg-open
            // {folder} " is stored as "xdg-open {folder}", and a field of blanks as an empty
            // string.
            QObject::connect(command, &QLineEdit::editingFinished, command, [command, &settings] {
                settings.setValue(CalendarFolderKeys::openListsWith, command->text().trimmed().toStdString());
            });
            auto* opensWith = new SettingsRow(QStringLiteral("Open lists with"),
                                              QStringLiteral("The program that opens a list; {folder} and {title} "
                                                             "stand for its folder and name, else the folder goes "
                                                             "last. Empty opens the folder with the desktop\u2019s "
                                                             "handler."),
                                              command);
            // The folder's own rows only while the folder is read.
            card->addRow(calendarSourceRow(model,
                                           [folder, opensWith](CalendarStoreKind kind) {
                                               folder->setVisible(kind == CalendarStoreKind::folder);
                                               opensWith->setVisible(kind == CalendarStoreKind::folder);
                                           }),
                         false);
            card->addRow(folder, false);
            card->addRow(opensWith);
            return card;
        };
        actions.openFolder = [&model] {
            // The handler is looked up at the time of the call, so one set on the model after the
            // page was built still works. With none set, nothing happens.
            if (model.openRemindersApp) model.openRemindersApp();
        };
        actions.storePlace = [&model] { return remindersStorePlace(model.calendarStoreStatus()); };
        // The actions are moved into the view, so they must all be filled in before this line.
        auto* view = new RemindersSettingsView(*reminders, std::move(actions));
        QObject::connect(&model.preferences(), &Preferences::appsChanged, view, &RemindersSettingsView::refresh);
        return withEnableCard(view, model, CornerApp::reminders);
    };
    // Gets no enable card, since this page isn't tied to a single CornerApp.
    pages[SettingsPageID::apps] = [](AppModel& model) -> QWidget* { return new AppsSettingsView(model); };
    pages[SettingsPageID::pomodoro] = [](AppModel& model) -> QWidget* {
        PomodoroFeature* feature = model.pomodoro();
        // The feature can exist without its service, so both are checked before the service is
        // dereferenced.
        if (!feature || !feature->service()) return nullptr;
        return followingEnabledApp(new PomodoroSettingsView(*feature->service()), model, CornerApp::pomodoro);
    };
    pages[SettingsPageID::timer] = [](AppModel& model) -> QWidget* {
        CountdownFeature* feature = model.timer();
        if (!feature || !feature->service()) return nullptr;
        return followingEnabledApp(new TimerSettingsView(*feature->service()), model, CornerApp::timer);
    };
    pages[SettingsPageID::aiUsage] = [](AppModel& model) -> QWidget* {
        AIUsageService* service = AIUsageServiceFeature::of(model.aiUsage());
        if (!service) return nullptr;
        // Starts from the standard set and replaces the three entries that need the model. The
        // others keep their standard behaviour.
        AIUsagePageActions actions = AIUsagePageActions::standard();
        actions.enableCard = [&model] { model.setApp(CornerApp::aiUsage, true); };
        actions.showCard = [&model] { model.selectApp(CornerApp::aiUsage, true); };
        actions.isCardEnabled = [&model] { return model.preferences().apps().isEnabled(CornerApp::aiUsage); };
        auto* view = new AIUsageSettingsView(*service, std::move(actions));
        // The rows' "Show" follows the card's switch.
        QObject::connect(&model.preferences(), &Preferences::appsChanged, view, &AIUsageSettingsView::refresh);
        return withEnableCard(view, model, CornerApp::aiUsage);
    };
    pages[SettingsPageID::agents] = [](AppModel& model) -> QWidget* {
        AgentsService* service = AgentsServiceFeature::of(model.agents());
        if (!service) return nullptr;
        AgentsSettingsView::Actions actions;
        actions.showCard = [&model] { model.selectApp(CornerApp::agents, true); };
        // Borrows just the link opener from the usage page's standard actions; the rest of that
        // temporary set is discarded.
        actions.openURL = AIUsagePageActions::standard().openURL;
        return withEnableCard(new AgentsSettingsView(*service, std::move(actions)), model, CornerApp::agents);
    };
    return pages;
}

}  // namespace perchlight

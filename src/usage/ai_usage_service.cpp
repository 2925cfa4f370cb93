/*
 * Keeps the usage accounts, the selection and each account's latest reading or error, and drives
 * the periodic refresh. The constructor fills unset environment functions, then loads the stored
 * state. Switching on starts a read and a timer that re-arms itself; switching off cancels both
 * and drops the readings, but keeps accounts and selection. Selecting and browsing follow one
 * order: change the selection, store it, announce it, then read again if the shown reading is too
 * old. Readings, errors and running requests are keyed by account id, so a rename leaves them
 * attached.
 */
#include "usage/ai_usage_service.h"

#include <algorithm>

#include <sys/stat.h>

#include <QPointer>

#include <nlohmann/json.hpp>

#include "core/unicode_text.h"
#include "platform/delay_scheduler.h"
#include "platform/executor.h"
#include "platform/key_value_store.h"

namespace perchlight {

// Rethrows the stored exception to learn its type. A null pointer, a foreign exception and an
// AIUsageFailure without a sentence of its own all fall through to the general sentence.
std::string failureSentence(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AIUsageFailure& failure) {
        if (auto sentence = failure.error().sentence()) return *sentence;
    } catch (...) {}
    return generalUsageFailure;
}

// now_ reads the member environment_, not the parameter, which has been moved from by then. That
// works because environment_ is declared before now_ in the class; keep that order.
AIUsageService::AIUsageService(KeyValueStore& defaults, std::shared_ptr<UsageReading> reader, bool preview,
                               bool detectCLIs, Environment environment, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      reader_(std::move(reader)),
      preview_(preview),
      detectsCLIs_(detectCLIs),
      environment_(std::move(environment)),
      now_(environment_.now ? environment_.now : systemWallClock()) {
    if (!environment_.detectTool) {
        environment_.detectTool = [](AIProvider provider, const UsageCancellation& cancellation) {
            return UsageCLI::detect(provider, ToolLookup::system(), UsageCLI::detectionTimeLimit, cancellation);
        };
    }
    if (!environment_.isFolder) {
        environment_.isFolder = [](const std::string& path) {
            // stat follows symbolic links, so a link to a folder counts as one; a path that can't
            // be examined counts as no folder.
            struct stat info {};
            return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        };
    }
    loadStored();
    if (preview_) loadPreview();
}

// Tokens are cancelled before the executor is reset, because the reset waits for running work: the
// other way round, a quit would sit through every read still under way.
AIUsageService::~AIUsageService() {
    if (tick_ && environment_.scheduler) environment_.scheduler->cancel(*tick_);
    for (auto& [id, token] : cancellations_) token.cancel();
    if (connectionCancellation_) connectionCancellation_->cancel();
    // A tool that hangs on "--version" must not hold up a quit.
    detectionCancellation_.cancel();
    // The executor waits for the running work; late results find no service.
    environment_.executor.reset();
}

void AIUsageService::loadStored() {
    const std::optional<nlohmann::json> storedAccounts = defaults_.value(accountsKey);
    // Tells "nothing stored" from "stored but unreadable". Both end with an empty accounts_, but
    // the second leaves this false, which keeps the orphan clean-up below from treating every
    // account as a leftover.
    bool listRead = !storedAccounts;  // absent reads as an empty list
    if (const auto record = defaults_.recordValue(accountsKey)) {
        try {
            accounts_ = record->get<std::vector<AIUsageAccount>>();
            listRead = true;
        } catch (const std::exception&) {
            accounts_.clear();
        }
    }
    if (const auto record = defaults_.recordValue(selectionKey)) {
        try {
            selection_ = record->get<AIUsageSelection>();
        } catch (const std::exception&) {
            selection_ = AIUsageSelection{};
        }
    }
    selection_.normalize(accounts_);
    // A connection cut short by a quit or a crash can leave a Claude status
    // line pointing at an account no one stores; every later connection of
    // that folder would then fail. Take such leftovers down before any
    // connection can start, and only when the list really says who is stored.
    if (!preview_ && listRead && reader_) {
        std::set<Uuid> stored;
        for (const auto& account : accounts_) stored.insert(account.id);
        reader_->disconnectOrphans(stored);
    }
}

void AIUsageService::loadPreview() {
    // One clock reading serves all the samples, so their times agree with each other. The results
    // of AIUsageWindow::make are dereferenced unchecked below, so changed sample values must stay
    // ones it accepts.
    const Date now = now_();
    accounts_ = {AIUsageAccount::make(Uuid::random(), AIProvider::codex, "Personal", "/preview/codex"),
                 AIUsageAccount::make(Uuid::random(), AIProvider::codex, "Work", "/preview/work"),
                 AIUsageAccount::make(Uuid::random(), AIProvider::claude, "Personal", "/preview/claude")};
    selection_.select(accounts_.front());
    for (const auto& account : accounts_) {
        const bool claude = account.provider == AIProvider::claude;
        std::vector<AIUsageWindow> windows;
        windows.push_back(*AIUsageWindow::make("5h", "5h", account.label == "Work" ? 78 : 28, now.adding(7200)));
        windows.push_back(*AIUsageWindow::make("7d", "7d", 46, now.adding(259200)));
        std::optional<AIUsageCredits> credits;
        if (!claude) credits = AIUsageCredits::make("125", false, true);
        snapshots_[account.id] = AIUsageSnapshot::make(
            "preview@example.com", claude ? "max" : "pro", std::move(windows), credits, std::nullopt,
            claude ? std::optional<double>(0.42) : std::nullopt, std::nullopt, std::nullopt, now);
    }
    // Counts as detected, so neither switching on nor showing the settings page starts a search
    // for tools.
    didDetect_ = true;
}

bool AIUsageService::persist() {
    // Reports success without writing, so the sample accounts never replace the user's stored
    // list.
    if (preview_) return true;
    // A list that cannot be written leaves the stored one as it was: removing
    // it would read as "no accounts" at the next launch, and the launch
    // clean-up would then take down every account's status line.
    // The selection follows only a stored list, so it never names an
    // account the stored list lacks.
    return defaults_.setRecord(accountsKey, nlohmann::json(accounts_)) &&
           defaults_.setRecord(selectionKey, nlohmann::json(selection_));
}

void AIUsageService::setConnectionError(std::optional<std::string> error) {
    // An unchanged error sends no signal. The connect and remove operations assign
    // connectionError_ directly instead, because they emit changed() themselves once their other
    // state is in place.
    if (connectionError_ == error) return;
    connectionError_ = std::move(error);
    emit changed();
}

// --- Derived values

std::optional<AIUsageAccount> AIUsageService::selected() const { return selection_.selected(accounts_); }

// None means no account is shown, it has not been read yet, or its last read failed, since a
// failed read erases the older snapshot.
std::optional<AIUsageSnapshot> AIUsageService::snapshot() const {
    const auto shown = selected();
    if (!shown) return std::nullopt;
    const auto found = snapshots_.find(shown->id);
    if (found == snapshots_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> AIUsageService::error() const {
    const auto shown = selected();
    if (!shown) return std::nullopt;
    const auto found = errors_.find(shown->id);
    if (found == errors_.end()) return std::nullopt;
    return found->second;
}

bool AIUsageService::isLoading() const {
    const auto shown = selected();
    return shown && loading_.count(shown->id) != 0;
}

std::vector<AIProvider> AIUsageService::providers() const { return AIUsageSelection::providers(accounts_); }

std::vector<AIUsageAccount> AIUsageService::providerAccounts() const {
    std::vector<AIUsageAccount> result;
    std::copy_if(accounts_.begin(), accounts_.end(), std::back_inserter(result),
                 [this](const AIUsageAccount& account) { return account.provider == selection_.provider; });
    return result;
}

std::size_t AIUsageService::providerIndex() const {
    const auto offered = providers();
    const auto found = std::find(offered.begin(), offered.end(), selection_.provider);
    return found == offered.end() ? 0 : static_cast<std::size_t>(found - offered.begin());
}

// Counts within the shown provider, not the whole list: with accounts codex A, claude B, codex C
// and C shown, the result is 1, not 2. Zero also stands for "nothing shown".
std::size_t AIUsageService::accountIndex() const {
    const auto shown = selected();
    if (!shown) return 0;
    const auto own = providerAccounts();
    const auto found = std::find_if(own.begin(), own.end(), [&](const auto& a) { return a.id == shown->id; });
    return found == own.end() ? 0 : static_cast<std::size_t>(found - own.begin());
}

bool AIUsageService::isStored(const Uuid& id) const {
    return std::any_of(accounts_.begin(), accounts_.end(), [&](const auto& account) { return account.id == id; });
}

// --- Selection, browsing, renaming

void AIUsageService::refreshIfStale() {
    const auto current = snapshot();
    // An age of exactly 30 is still fresh; anything above it is read again. A missing snapshot
    // counts as stale, so an account whose last read failed is retried whenever it is selected.
    if (!current || now_().since(current->updatedAt) > staleAfter) refresh();
}

void AIUsageService::select(const AIUsageAccount& account) {
    if (!isStored(account.id)) return;
    // Compared before selection_.select() changes the provider; afterwards the two would match and
    // a jump to another provider would look like browsing accounts.
    browsingAccounts_ = account.provider == selection_.provider;
    browseDirection_ = 0;
    selection_.select(account);
    persist();
    emit changed();
    refreshIfStale();
}

void AIUsageService::browseProviders(int step) {
    // Direction and mode are set before changed() goes out, so a listener that reads them sees the
    // values of this step.
    browseDirection_ = step;
    browsingAccounts_ = false;
    selection_.browseProviders(step, accounts_);
    persist();
    emit changed();
    refreshIfStale();
}

void AIUsageService::browseAccounts(int step) {
    browseDirection_ = step;
    browsingAccounts_ = true;
    selection_.browseAccounts(step, accounts_);
    persist();
    emit changed();
    refreshIfStale();
}

void AIUsageService::rename(const AIUsageAccount& account, const std::string& label) {
    const auto found =
        std::find_if(accounts_.begin(), accounts_.end(), [&](const auto& a) { return a.id == account.id; });
    if (found == accounts_.end()) return;
    // Trimming comes first so that leading blanks don't use up the limit: three spaces and 60
    // letters keep all 60 letters.
    const std::string trimmed = unicode::prefixGraphemes(unicode::trimmedWhiteSpace(label), labelLimit);
    // A blank name leaves the old label in place, with nothing stored or announced.
    if (trimmed.empty()) return;
    found->label = trimmed;
    persist();
    emit changed();
}

// --- Enabling and the refresh timer

void AIUsageService::setEnabled(bool on) {
    // A repeated call must stop here: scheduleTick() overwrites tick_ without cancelling it, so a
    // second "on" would start a second chain of ticks that could no longer be cancelled.
    if (on == enabled_) return;
    enabled_ = on;
    if (on) {
        if (!didDetect_ && detectsCLIs_) detect();
        refresh();
        if (!preview_) scheduleTick();
        return;
    }
    if (tick_ && environment_.scheduler) environment_.scheduler->cancel(*tick_);
    tick_.reset();
    cancelConnection();
    // Forgetting the request ids is what makes late results harmless: even if the service is on
    // again by then, applyRead() finds no matching id. Clearing loading_ lets the next refresh()
    // start, as it skips accounts still marked there.
    for (auto& [id, token] : cancellations_) token.cancel();
    cancellations_.clear();
    requests_.clear();
    loading_.clear();
    snapshots_.clear();
    errors_.clear();
    emit changed();
}

void AIUsageService::scheduleTick() {
    if (!environment_.scheduler) return;
    // Scheduled again before the read starts, so the period stays 60 seconds.
    tick_ = environment_.scheduler->schedule(refreshInterval, [self = QPointer<AIUsageService>(this)] {
        if (!self) return;
        // This tick has fired, so its id is dropped before the check below can return; tick_ then
        // names only a tick that is still pending.
        self->tick_.reset();
        if (!self->enabled_) return;
        self->scheduleTick();
        self->refresh();
    });
}

}  // namespace perchlight

// The service's operations that reach the tools: each hands its blocking
// work to the executor and applies the result on the main thread only while
// its request or attempt is still current.

#include <QCoreApplication>
#include <QPointer>

#include <nlohmann/json.hpp>

#include "core/outside_json.h"
#include "platform/executor.h"
#include "platform/main_thread.h"
#include "usage/ai_usage_service.h"
#include "usage/usage_log.h"

namespace perchlight {

namespace {

// Logs why a read or connection failed: a warning when `first` (the account
// was fine until now), a debug line while the failure goes on; a cancelled
// one is no failure.
void logUsageToolFailure(const char* what, const std::string& account, const std::exception_ptr& error, bool first) {
    std::string cause = "unknown failure";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AIUsageFailure& failure) {
        if (failure.error().kind == AIUsageError::Kind::cancelled) return;
        cause = failure.what();
    } catch (const std::exception& other) {
        cause = other.what();
    } catch (...) {}
    if (first)
        qCWarning(usageLog()) << what << QString::fromStdString(account) << "failed:" << QString::fromStdString(cause);
    else
        qCDebug(usageLog()) << what << QString::fromStdString(account)
                            << "still fails:" << QString::fromStdString(cause);
}

// Takes a half-connected account's status line back out of the user's
// settings. A failure leaves the entry there, so it is said with its cause.
void undoHalfConnected(UsageReading& reader, const AIUsageAccount& target) {
    try {
        reader.disconnect(target);
    } catch (...) {
        logUsageToolFailure("Undoing half-connected account", target.id.text(), std::current_exception(), true);
    }
}

template <typename Work>
auto outcomeOf(Work&& work) {
    struct {
        std::optional<AIUsageSnapshot> snapshot;
        std::exception_ptr error;
    } outcome;
    try {
        outcome.snapshot = work();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

// Results come back through the application object, so that a result whose
// service is gone can still be cleaned up on the main thread.
QObject* mainContext(QObject* fallback) {
    QObject* app = QCoreApplication::instance();
    return app ? app : fallback;
}

}  // namespace

void AIUsageService::refresh(const std::optional<AIUsageAccount>& account) {
    if (!enabled_ || preview_) return;
    const std::optional<AIUsageAccount> target = account ? account : selected();
    if (!target) return;
    if (loading_.count(target->id) || !isStored(target->id)) return;

    UsageCancellation token;
    const Uuid request = Uuid::random();
    cancellations_[target->id] = token;
    requests_[target->id] = request;
    loading_.insert(target->id);
    emit changed();

    QPointer<AIUsageService> self(this);
    QObject* context = mainContext(this);
    environment_.executor->post([self, context, reader = reader_, account = *target, token, request] {
        const auto result = outcomeOf([&] { return reader->read(account, token); });
        Outcome outcome{result.snapshot, result.error};
        postToMain(context, [self, id = account.id, request, outcome = std::move(outcome)]() mutable {
            if (self) self->applyRead(id, request, std::move(outcome));
        });
    });
}

void AIUsageService::applyRead(const Uuid& account, const Uuid& request, Outcome outcome) {
    if (!enabled_) return;
    const auto current = requests_.find(account);
    if (current == requests_.end() || current->second != request) return;
    loading_.erase(account);
    requests_.erase(account);
    cancellations_.erase(account);
    if (outcome.snapshot) {
        snapshots_[account] = std::move(*outcome.snapshot);
        errors_.erase(account);
    } else {
        snapshots_.erase(account);
        logUsageToolFailure("Reading usage of account", account.text(), outcome.error, !errors_.count(account));
        errors_[account] = failureSentence(outcome.error);
    }
    emit changed();
}

void AIUsageService::detect() {
    if (preview_) {
        didDetect_ = true;
        emit changed();
        return;
    }
    QPointer<AIUsageService> self(this);
    QObject* context = mainContext(this);
    environment_.executor->post([self, context, detectTool = environment_.detectTool, token = detectionCancellation_] {
        std::map<AIProvider, UsageCLI> found;
        for (const AIProvider provider : allAIProviders) {
            if (token.isCancelled()) return;
            if (auto tool = detectTool(provider, token)) found[provider] = std::move(*tool);
        }
        postToMain(context, [self, found = std::move(found)]() mutable {
            if (!self) return;
            // Overlapping detections carry no id: the last to finish wins.
            self->installed_ = std::move(found);
            self->didDetect_ = true;
            emit self->changed();
        });
    });
}

void AIUsageService::connect(const AIUsageAccount& account, std::function<void(bool)> completion) {
    if (preview_ || isConnecting_) return;
    AIUsageAccount target = account;
    for (const auto& stored : accounts_) {
        if (stored.provider == account.provider && stored.directory == account.directory &&
            stored.usesDefaultConfiguration == account.usesDefaultConfiguration) {
            target = stored;
            break;
        }
    }
    // A folder whose name is not UTF-8 could be connected but never stored:
    // refuse it before anything is written to the tool's own files.
    const bool storable = outside_json::encode(nlohmann::json(target)).has_value();
    if (!storable || !environment_.isFolder(target.directory)) {
        connectionError_ = storable ? signInFirstSentence : unstorableFolderSentence;
        emit changed();
        if (completion) completion(false);
        return;
    }

    UsageCancellation token;
    const Uuid attempt = Uuid::random();
    connectionCancellation_ = token;
    connectionID_ = attempt;
    connectionAccount_ = target.id;
    isConnecting_ = true;
    connectionError_.reset();
    const bool wasStored = isStored(target.id);
    emit changed();

    QPointer<AIUsageService> self(this);
    QObject* context = mainContext(this);
    environment_.executor->post(
        [self, context, reader = reader_, target, token, attempt, wasStored, completion = std::move(completion)] {
            const auto result = outcomeOf([&] {
                AIUsageSnapshot reading = reader->connect(target, token);
                // A cancel that came at the last moment still counts.
                checkCancellation(token);
                return reading;
            });
            Outcome outcome{result.snapshot, result.error};
            postToMain(context,
                       [self, reader, target, attempt, wasStored, completion, outcome = std::move(outcome)]() mutable {
                           if (self) {
                               self->applyConnection(target, attempt, wasStored, std::move(outcome), completion);
                               return;
                           }
                           // The service is gone: a half-connected new account must not
                           // leave its status line behind.
                           if (!wasStored) undoHalfConnected(*reader, target);
                       });
        });
}

void AIUsageService::applyConnection(const AIUsageAccount& target, const Uuid& attempt, bool wasStored, Outcome outcome,
                                     const std::function<void(bool)>& completion) {
    const bool isNew = !isStored(target.id);
    if (connectionID_ != attempt) {
        if (isNew) undoHalfConnected(*reader_, target);
        return;
    }
    connectionID_.reset();
    connectionAccount_.reset();
    connectionCancellation_.reset();
    isConnecting_ = false;
    if (!outcome.snapshot) {
        if (!wasStored) undoHalfConnected(*reader_, target);
        logUsageToolFailure("Connecting account", target.id.text(), outcome.error, true);
        connectionError_ = failureSentence(outcome.error);
        emit changed();
        if (completion) completion(false);
        return;
    }
    if (isNew) accounts_.push_back(target);
    const AIUsageSelection previousSelection = selection_;
    selection_.select(target);
    if (!persist() && isNew) {
        // Kept in memory only, the account would be taken for a leftover at
        // the next launch: undo the connection instead.
        std::erase_if(accounts_, [&](const AIUsageAccount& stored) { return stored.id == target.id; });
        selection_ = previousSelection;
        undoHalfConnected(*reader_, target);
        qCWarning(usageLog()) << "Connected account" << QString::fromStdString(target.id.text())
                              << "was undone: the settings could not be saved";
        connectionError_ = unsavedAccountSentence;
        emit changed();
        if (completion) completion(false);
        return;
    }
    snapshots_[target.id] = std::move(*outcome.snapshot);
    errors_.erase(target.id);
    emit changed();
    if (completion) completion(true);
}

void AIUsageService::cancelConnection() {
    if (connectionCancellation_) connectionCancellation_->cancel();
    const bool wasConnecting = isConnecting_ || connectionID_;
    connectionCancellation_.reset();
    connectionID_.reset();
    connectionAccount_.reset();
    isConnecting_ = false;
    if (wasConnecting) emit changed();
}

void AIUsageService::remove(const AIUsageAccount& account) {
    if (preview_) return;
    if (connectionAccount_ == account.id) cancelConnection();
    try {
        reader_->disconnect(account);
    } catch (...) {
        logUsageToolFailure("Removing account", account.id.text(), std::current_exception(), true);
        connectionError_ = failureSentence(std::current_exception());
        emit changed();
        return;
    }
    if (const auto token = cancellations_.find(account.id); token != cancellations_.end()) {
        token->second.cancel();
        cancellations_.erase(token);
    }
    requests_.erase(account.id);
    loading_.erase(account.id);
    std::erase_if(accounts_, [&](const AIUsageAccount& stored) { return stored.id == account.id; });
    snapshots_.erase(account.id);
    errors_.erase(account.id);
    selection_.normalize(accounts_);
    connectionError_.reset();
    persist();
    emit changed();
    refreshIfStale();
}

}  // namespace perchlight

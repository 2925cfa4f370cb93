/*
 * Requests to the reminder store are parked in one queue per kind, and the answer methods release
 * them oldest first with a result the test chooses. Between the two, a test can inspect the parked
 * arguments or let further requests arrive, and so play out overlapping work.
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "reminders/reminders_store.h"

// A reminder store whose answers wait until the test releases them.
class FakeRemindersStore final : public perchlight::RemindersStore {
public:
    // Keeps the cancellation beside the reply, so a test can look at it before deciding how to
    // answer.
    struct PendingCompletion {
        perchlight::ReminderItem item;
        perchlight::ReminderCancellation cancellation;
        CompletionReply reply;
    };
    struct PendingCreation {
        perchlight::ReminderDraft draft;
        std::string listID;
        perchlight::ReminderCancellation cancellation;
        Reply<perchlight::ReminderItem> reply;
    };

    // Set by the test alone: answerAccess() passes its result to the reply and leaves this as it
    // was, so a test that grants access changes both.
    perchlight::ReminderAuthorization access = perchlight::ReminderAuthorization::authorized;
    std::deque<Reply<perchlight::ReminderSnapshot>> fetches;
    std::deque<Reply<perchlight::ReminderAuthorization>> accessRequests;
    std::deque<PendingCompletion> completions;
    std::deque<PendingCreation> creations;
    int cancelFetchCalls = 0;
    // Counts fetches ever asked for, whereas the size of fetches gives those still waiting.
    int fetchCalls = 0;

    perchlight::ReminderAuthorization authorization() const override { return access; }
    void requestAccess(Reply<perchlight::ReminderAuthorization> reply) override {
        accessRequests.push_back(std::move(reply));
    }
    void fetch(Reply<perchlight::ReminderSnapshot> reply) override {
        ++fetchCalls;
        fetches.push_back(std::move(reply));
    }
    // Only counts the call. The waiting reply stays queued, so a test can still deliver a late
    // answer to a cancelled fetch.
    void cancelFetch() override { ++cancelFetchCalls; }
    void complete(const perchlight::ReminderItem& item, perchlight::ReminderCancellation cancellation,
                  CompletionReply reply) override {
        completions.push_back({item, cancellation, std::move(reply)});
    }
    void create(const perchlight::ReminderDraft& draft, const std::string& listID,
                perchlight::ReminderCancellation cancellation, Reply<perchlight::ReminderItem> reply) override {
        creations.push_back({draft, listID, cancellation, std::move(reply)});
    }

    // Answers the oldest fetch still waiting.
    void answerFetch(perchlight::ReminderResult<perchlight::ReminderSnapshot> result) {
        // A fetch must be waiting, as front() on an empty deque is undefined; the other answer
        // methods need the same of their queues. The reply leaves the queue before it runs, so it
        // may start another fetch.
        auto reply = std::move(fetches.front());
        fetches.pop_front();
        reply(result);
    }
    // Without an argument the reply gets an empty outcome.
    void answerCompletion(perchlight::ReminderOutcome outcome = std::nullopt) {
        auto pending = std::move(completions.front());
        completions.pop_front();
        pending.reply(outcome);
    }
    void answerCreation(perchlight::ReminderResult<perchlight::ReminderItem> result) {
        auto pending = std::move(creations.front());
        creations.pop_front();
        pending.reply(result);
    }
    void answerAccess(perchlight::ReminderResult<perchlight::ReminderAuthorization> result) {
        auto reply = std::move(accessRequests.front());
        accessRequests.pop_front();
        reply(result);
    }
};

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "agents/kestrix_records.h"
#include "core/uuid.h"

namespace perchlight {

class AgentsService;

// One agent opened for a closer look: keeps a fresh read of its screen,
// sends the user's reply when it waits at an empty prompt, and focuses its
// pane. It never acts on stale knowledge: it is bound to the service's
// connection context, to the process holding the pane, and drops reads
// started before a send or focus. Main thread only.
class AgentConversation final : public QObject {
    Q_OBJECT

public:
    static constexpr double localFreshness = 2;  // seconds a service read may be reused
    static constexpr double remoteFreshness = 10;
    static inline const char* const sentNotice = "Sent to Kestrix.";
    static inline const char* const openedNotice = "Opened Kestrix\u2019s terminal.";
    static inline const char* const unidentifiedTerminalNotice =
        "Selected in Kestrix. Its terminal couldn\u2019t be identified; bring it forward manually.";
    static inline const char* const contextChangedError = "The Kestrix connection changed. Reopen this agent.";

    AgentConversation(AgentsService& service, KestrixAgent agent, std::optional<KestrixObservation> observation,
                      QObject* parent = nullptr);

    const Uuid& id() const { return id_; }
    const KestrixAgent& agent() const { return agent_; }
    const std::string& draft() const { return draft_; }
    void setDraft(std::string draft);
    const std::optional<KestrixObservation>& observation() const { return observation_; }
    bool isBusy() const { return isBusy_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool valid() const { return valid_; }
    bool canReply() const;
    // How often the view asks for a fresh read: the reuse limit.
    double refreshInterval() const { return agent_.machine ? remoteFreshness : localFreshness; }

    // A fresh read of the screen; with `reusingLatest` the service's own read
    // serves when it is recent and of the same occupant. `finished` runs when
    // the read is done or was not started.
    void refresh(bool reusingLatest, std::function<void()> finished = {});
    void send();
    void focus();

signals:
    void changed();

private:
    using Finished = std::function<void()>;
    void acceptRead(KestrixObservation read, std::int64_t generation);
    void readFailed(std::exception_ptr error, std::int64_t generation);
    bool contextCurrent() const;
    void beginAction();
    void finishAction();

    Uuid id_ = Uuid::random();
    KestrixAgent agent_;
    std::string draft_;
    std::optional<KestrixObservation> observation_;
    bool isBusy_ = false;
    std::optional<std::string> error_;
    bool errorFromRead_ = false;  // error_ was set by a failed read, which a later accepted read clears
    std::optional<std::string> notice_;
    bool valid_ = true;
    QPointer<AgentsService> service_;
    Uuid context_;
    bool refreshInProgress_ = false;
    std::int64_t readGeneration_ = 0;
    bool uncertain_ = false;
    std::optional<KestrixProcessIdentity> referenceProcess_;  // what later reads must match
};

}  // namespace perchlight

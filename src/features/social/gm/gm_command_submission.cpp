/*
 * Sends one command through the current client entry and suspends until its result has arrived and
 * local replication has caught up. SubmitAsync subscribes to results, submits, races the answer
 * against a timer and then polls the replica. The result handler and the coroutine meet in a
 * shared PendingAnswer.
 */
#include "features/social/gm/gm_command_submission.hpp"

#include <memory>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using ClientCore::Entry::ClientCommandResultNotification;
using Foundation::InvalidOperationError;
using Foundation::Threading::Task;

// The answer of one submission, shared with the result handler.
struct PendingAnswer {
    std::uint16_t TypeId = 0;
    std::string Payload;
    // Set by the first matching result; later matches are ignored, so the outcome fields keep that
    // first answer.
    bool Answered = false;
    bool Rejected = false;
    std::string Reason;
    std::int64_t ResultingRevision = 0;
    Foundation::Threading::TaskCompletionSource<void> Answer;
};

}  // namespace

GmCommandSubmission::GmCommandSubmission(ClientFunction client, Foundation::Threading::Dispatcher* dispatcher,
                                         Foundation::Threading::CancellationToken lifetime)
    : _client(std::move(client)), _dispatcher(dispatcher), _lifetime(std::move(lifetime)) {
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_dispatcher) {
        throw Foundation::ArgumentNullError("dispatcher");
    }
}

Task<std::string> GmCommandSubmission::SubmitAsync(std::uint16_t commandTypeId, std::uint16_t schemaVersion,
                                                   std::string payload) {
    // Copies: the owner may be gone when a wait ends.
    const ClientFunction current = _client;
    // Only a reference is kept, so the dispatcher itself must outlive the wait even though the
    // owner need not.
    Foundation::Threading::Dispatcher& dispatcher = *_dispatcher;
    const Foundation::Threading::CancellationToken lifetime = _lifetime;

    ClientCore::Entry::ClientEntry* client = current();
    if (!client) {
        throw InvalidOperationError(std::string(NoStore));
    }
    auto pending = std::make_shared<PendingAnswer>();
    pending->TypeId = commandTypeId;
    // Copied, because the text is moved into the intent below while the handler still has to
    // compare against it.
    pending->Payload = payload;
    // Subscribed before submitting, so a result raised during the submission is not missed.
    const Foundation::Subscription subscription =
        client->CommandCompleted().Subscribe([pending](const ClientCommandResultNotification& notification) {
            if (pending->Answered || notification.Command.CommandTypeId != pending->TypeId ||
                notification.Command.Payload != pending->Payload) {
                return;
            }
            pending->Answered = true;
            pending->Rejected = notification.Result.Status == Networking::Protocol::CommandResultStatus::Rejected;
            pending->Reason = notification.Result.Reason;
            pending->ResultingRevision = notification.Result.ResultingRevision;
            // Completed last, so a waiter resumed from here finds the fields above already filled.
            pending->Answer.TrySetResult();
        });
    if (!client->TrySubmitIntent({commandTypeId, schemaVersion, std::move(payload)})) {
        throw InvalidOperationError(std::string(NotReady));
    }
    // Ends the race as soon as the lifetime does. Both sides use the Try forms because answer and
    // cancellation may both arrive, and the later one must have no effect.
    const Foundation::Threading::CancellationRegistration registration =
        lifetime.Register([pending] { pending->Answer.TrySetCanceled(); });

    Task<void> timer = dispatcher.DelayAsync(TimeoutSeconds, lifetime);
    Task<void> answer = pending->Answer.GetTask();
    std::vector<Task<void>> racers;
    racers.push_back(answer);
    racers.push_back(timer);
    co_await Foundation::Threading::WhenAny(std::move(racers));
    // Comes before the answer check so that an ended lifetime is reported as canceled, not as
    // Unconfirmed.
    lifetime.ThrowIfCancellationRequested();
    // Asks the answer itself, not which racer won, so an answer that arrives together with the
    // timeout still counts.
    if (!answer.IsCompleted()) {
        throw InvalidOperationError(std::string(Unconfirmed));
    }
    co_await answer;
    if (pending->Rejected) {
        throw InvalidOperationError(pending->Reason);
    }

    while (true) {
        // The client is compared before it is read: a replaced composition may have destroyed it.
        if (current() != client) {
            throw InvalidOperationError(std::string(NotSynchronised));
        }
        const auto& replication = client->Replication();
        // Both conditions are needed: with an answer naming revision 7, a replica at 7 that is not
        // Ready keeps waiting. This test precedes the timer check, so a replica that has caught up
        // succeeds even when the time has just run out.
        if (replication.AppliedRevision() >= pending->ResultingRevision &&
            replication.State() == ClientCore::Replication::ClientSyncState::Ready) {
            break;
        }
        lifetime.ThrowIfCancellationRequested();
        // The timer has been running since the submission: an answer after 4 s leaves about 11 s
        // for the replica.
        if (timer.IsCompleted()) {
            throw InvalidOperationError(std::string(NotSynchronised));
        }
        co_await dispatcher.DelayAsync(PollSeconds, lifetime);
    }
    co_return pending->Reason;
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm

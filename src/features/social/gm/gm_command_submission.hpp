#pragma once

// How a GM command reaches the host: as a client intent of the store's client entry (the one request path every
// command takes), answered by the host's handler, which alone decides. The submission completes once the host's
// answer is in and this device's replica has applied the revision the answer names, so what the command changed
// is visible when the action's success tip shows.
//
// A command result is matched to its submission by command type id and exact payload text; GM payloads carry a
// fresh request id, so two submissions never share an answer. One 15 s timer bounds both waits. Main thread only:
// the waits run on the dispatcher current at the call.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {

namespace ClientCore = ::Quorvane::Pellowick::Client;

class GmCommandSubmission {
public:
    static constexpr double TimeoutSeconds = 15.0;
    static constexpr double PollSeconds = 0.025;
    static constexpr std::string_view NotReady = "当前无法提交操作，请等待连接就绪。";
    static constexpr std::string_view Unconfirmed = "操作结果尚未确认，请检查连接与场景，避免重复提交。";
    static constexpr std::string_view NotSynchronised = "操作已接受，但店铺同步尚未完成，请等待连接恢复。";
    static constexpr std::string_view NoStore = "请先进入店铺。";

    // The store's current client entry, or none (no store, or between sessions).
    using ClientFunction = std::function<ClientCore::Entry::ClientEntry*()>;

    // ArgumentNullError "client" or "dispatcher". `lifetime` ends every pending submission (Canceled).
    GmCommandSubmission(ClientFunction client, Foundation::Threading::Dispatcher* dispatcher,
                        Foundation::Threading::CancellationToken lifetime);

    // Submits the intent and gives the host's reason text (empty when it gave none). Fails (InvalidOperationError)
    // with NoStore without a client, NotReady when the client refuses the intent, the host's reason when it
    // rejects the command, Unconfirmed when no answer came within 15 s, and NotSynchronised when the answer
    // came but the replica did not reach its revision (or the client was replaced) before the timer ended.
    // Duplicate counts as accepted. Canceled when the lifetime ends.
    Foundation::Threading::Task<std::string> SubmitAsync(std::uint16_t commandTypeId, std::uint16_t schemaVersion,
                                                         std::string payload);

private:
    ClientFunction _client;
    Foundation::Threading::Dispatcher* _dispatcher;
    Foundation::Threading::CancellationToken _lifetime;
};

}  // namespace Quorvane::Pellowick::Features::Social::Gm

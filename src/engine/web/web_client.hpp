#pragma once

// Runs web requests without blocking: Send queues a transfer on a libcurl multi
// handle, Poll advances every transfer and completes the finished ones. Attach
// polls once a frame from a main-thread slot. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/foundation/event.hpp"
#include "engine/core/frame_loop.hpp"
#include "engine/web/web_request.hpp"

namespace Quorvane::Pellowick::Engine::Web {

class WebClient {
public:
    using RequestId = std::uint64_t;
    using Completion = std::function<void(const WebResponse&)>;

    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Starts the request; `done` runs exactly once from Poll (or from Cancel)
    // with the outcome. A malformed request completes on the next Poll.
    // Requests still running when the client is destroyed end without it.
    RequestId Send(WebRequest request, Completion done);
    // Ends the request with Aborted; false when it has already completed.
    bool Cancel(RequestId id);
    // Advances the transfers and runs the completions of the finished ones.
    void Poll();
    std::size_t PendingCount() const noexcept;

    [[nodiscard]] Foundation::Subscription Attach(FrameLoop& frame, FrameSlot slot = FrameSlot::MainThreadQueue);

private:
    struct Transfer;
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace Quorvane::Pellowick::Engine::Web

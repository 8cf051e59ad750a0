#pragma once

// The named slots of one engine frame, in the order they run. In each slot the
// engine's own step for it runs first and the subscribers after it, in
// subscription order; Render and DeferredDestroy run their subscribers first.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class FrameSlot {
    Input,                    // the backend polls devices, the input system takes them in; then UI event dispatch
    SceneOperations,          // queued scene loads and unloads, with their events
    MainThreadQueue,          // the dispatcher: posts, continuations, due delays, worker results
    ApplicationIngress,       // the application takes in platform input
    Kernel,                   // the runtime kernel's phases
    ApplicationPresentation,  // the application's presentation step
    Tweens,                   // tweens and delayed calls
    Navigation,               // navigation agents
    Animation,                // animation and its inverse-kinematics callbacks
    Physics,                  // the physics step
    TransformSync,            // transforms pushed to the physics and query worlds
    DeferredDestroy,          // objects and components destroyed with Destroy
    Render,                   // will-render subscribers, the canvas update, then the backend renders
};

inline constexpr std::size_t FrameSlotCount = static_cast<std::size_t>(FrameSlot::Render) + 1;

const char* ToString(FrameSlot slot) noexcept;

class FrameLoop {
public:
    using Handler = std::function<void()>;
    // Reports a handler's error; the slot goes on with the next handler.
    using ErrorReporter = std::function<void(FrameSlot, std::exception_ptr)>;

    explicit FrameLoop(ErrorReporter reporter);

    // The handler runs in `slot` of every frame until the subscription ends. A
    // handler subscribed while its slot runs starts with the next frame.
    [[nodiscard]] Foundation::Subscription Subscribe(FrameSlot slot, Handler handler);
    std::size_t SubscriberCount(FrameSlot slot) const noexcept;

    void RunSubscribers(FrameSlot slot);

private:
    struct Entry {
        Handler Invoke;
        bool Active = true;
    };
    using List = std::vector<std::shared_ptr<Entry>>;

    ErrorReporter _reporter;
    std::array<std::shared_ptr<List>, FrameSlotCount> _lists;
};

}  // namespace Quorvane::Pellowick::Engine

#include "engine/core/frame_loop.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

const char* ToString(FrameSlot slot) noexcept {
    switch (slot) {
        case FrameSlot::Input:
            return "Input";
        case FrameSlot::SceneOperations:
            return "SceneOperations";
        case FrameSlot::MainThreadQueue:
            return "MainThreadQueue";
        case FrameSlot::ApplicationIngress:
            return "ApplicationIngress";
        case FrameSlot::Kernel:
            return "Kernel";
        case FrameSlot::ApplicationPresentation:
            return "ApplicationPresentation";
        case FrameSlot::Tweens:
            return "Tweens";
        case FrameSlot::Navigation:
            return "Navigation";
        case FrameSlot::Animation:
            return "Animation";
        case FrameSlot::Physics:
            return "Physics";
        case FrameSlot::TransformSync:
            return "TransformSync";
        case FrameSlot::DeferredDestroy:
            return "DeferredDestroy";
        case FrameSlot::Render:
            return "Render";
    }
    return "Unknown";
}

FrameLoop::FrameLoop(ErrorReporter reporter) : _reporter(std::move(reporter)) {
    for (auto& list : _lists) {
        list = std::make_shared<List>();
    }
}

Foundation::Subscription FrameLoop::Subscribe(FrameSlot slot, Handler handler) {
    if (!handler) {
        throw Foundation::ArgumentNullError("handler");
    }
    const auto index = static_cast<std::size_t>(slot);
    if (index >= FrameSlotCount) {
        throw Foundation::ArgumentOutOfRangeError("slot", static_cast<int>(slot), "Unknown frame slot.");
    }
    auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
    _lists[index]->push_back(entry);
    std::weak_ptr<List> weakList = _lists[index];
    std::weak_ptr<Entry> weakEntry = entry;
    return Foundation::Subscription([weakList, weakEntry] {
        auto removed = weakEntry.lock();
        if (!removed) {
            return;
        }
        removed->Active = false;
        if (auto list = weakList.lock()) {
            std::erase(*list, removed);
        }
    });
}

std::size_t FrameLoop::SubscriberCount(FrameSlot slot) const noexcept {
    return _lists[static_cast<std::size_t>(slot)]->size();
}

void FrameLoop::RunSubscribers(FrameSlot slot) {
    const auto& list = _lists[static_cast<std::size_t>(slot)];
    if (list->empty()) {
        return;
    }
    const List snapshot = *list;
    for (const auto& entry : snapshot) {
        if (!entry->Active) {
            continue;
        }
        try {
            entry->Invoke();
        } catch (...) {
            _reporter(slot, std::current_exception());
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine

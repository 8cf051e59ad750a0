/*
 * Holds one list of handlers per frame slot and runs a slot's list on request. Subscribe appends
 * an entry and returns a subscription whose end both marks the entry inactive and takes it off the
 * list. RunSubscribers walks a copy of the list, so the mark is what reaches a pass already under
 * way. An exception from a handler goes to the reporter and the pass continues.
 */
#include "engine/core/frame_loop.hpp"

#include <algorithm>
#include <deque>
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
    // Each slot gets its list up front, so the other methods dereference it without a null check.
    for (auto& list : _lists) {
        list = std::make_shared<List>();
    }
}

Foundation::Subscription FrameLoop::Subscribe(FrameSlot slot, Handler handler) {
    if (!handler) {
        throw Foundation::ArgumentNullError("handler");
    }
    const auto index = static_cast<std::size_t>(slot);
    // A negative value cast to size_t becomes huge, so this one comparison rejects values on both
    // sides of the enum.
    if (index >= FrameSlotCount) {
        throw Foundation::ArgumentOutOfRangeError("slot", static_cast<int>(slot), "Unknown frame slot.");
    }
    auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
    _lists[index]->push_back(entry);
    // Weak pointers let a subscription outlive the loop: ending it then finds no entry and does
    // nothing.
    std::weak_ptr<List> weakList = _lists[index];
    std::weak_ptr<Entry> weakEntry = entry;
    return Foundation::Subscription([weakList, weakEntry] {
        auto removed = weakEntry.lock();
        if (!removed) {
            return;
        }
        // If handler A ends B's subscription while both are in the running copy, erasing B from
        // the list comes too late for this pass; the cleared flag makes the pass skip B.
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
    // The handlers run from a copy, so subscriptions made or ended while they run leave this pass alone. The
    // copies live in buffers kept per thread and nesting depth (a handler may step another loop), which keep their
    // capacity between frames (a deque: a deeper level's new buffer leaves the outer ones where they are).
    thread_local std::deque<List> buffers;
    thread_local std::size_t depth = 0;
    if (buffers.size() <= depth) {
        buffers.emplace_back();
    }
    List& snapshot = buffers[depth];
    snapshot.assign(list->begin(), list->end());
    // Raised only after the copy succeeded, and lowered by Leave even if the reporter throws.
    // Clearing the copy there also lets go of ended entries instead of holding their handlers
    // until the buffer's next use.
    ++depth;
    struct Leave {
        List& Snapshot;
        std::size_t& Depth;
        ~Leave() {
            --Depth;
            Snapshot.clear();
        }
    } leave{snapshot, depth};
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const auto& entry = snapshot[i];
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

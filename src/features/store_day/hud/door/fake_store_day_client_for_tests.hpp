/*
 * Lets a test play the host's side of the store-day client: it reads the intents that were sent,
 * then raises the notices an answer would cause. Sending an intent never changes State; the test
 * moves it with SetState or the Apply methods. CaptureSnapshot returns whatever State holds at
 * that moment.
 */
#pragma once

// A store-day client for tests: a settable state and readiness, a journal of
// the intents sent (with their request ids), and the notices raised by hand.

#include <string>
#include <string_view>
#include <vector>

#include "features/store_day/hud/door/store_day_client_surface.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client::Testing {

class FakeStoreDayClient final : public IStoreDayClientSurface {
public:
    struct Intent {
        bool Open = false;
        std::string RequestId;
    };

    // Feeds IsReady alone; the Try methods record an intent even while it is false, so a caller
    // that skips its readiness check is caught by the journal.
    bool Ready = true;
    bool Accept = true;
    Shared::StoreDaySnapshotDto State;
    std::vector<Intent> Intents;

    bool IsReady() const override { return Ready; }
    Shared::StoreDaySnapshotDto CaptureSnapshot() const override { return State; }
    bool TryOpenStoreDay(std::string_view requestId) override { return Record(true, requestId); }
    bool TryCloseStoreDay(std::string_view requestId) override { return Record(false, requestId); }
    Foundation::Event<>& SnapshotApplied() override { return _snapshotApplied; }
    Foundation::Event<>& StoreDayOpened() override { return _opened; }
    Foundation::Event<>& StoreDayClosed() override { return _closed; }
    CommandCompletedEvent& CommandCompleted() override { return _commandCompleted; }

    // Raises nothing, so subscribers are not told of the change.
    void SetState(Shared::StoreDayPhase phase, bool paused, std::int32_t day = 1) {
        State.Phase = phase;
        State.AdmissionsPaused = paused;
        State.DayNumber = day;
    }
    // The replica took a snapshot, or an opened or closed commit.
    void ApplySnapshot(Shared::StoreDayPhase phase, bool paused) {
        // State changes before the event is raised, because subscribers may read it back through
        // CaptureSnapshot while being notified.
        SetState(phase, paused, State.DayNumber);
        _snapshotApplied.Raise();
    }
    void ApplyOpened(bool paused = false) {
        SetState(Shared::StoreDayPhase::Open, paused, State.DayNumber);
        _opened.Raise();
    }
    void ApplyClosed(Shared::StoreDayPhase phase) {
        SetState(phase, false, State.DayNumber);
        _closed.Raise();
    }
    void Complete(const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
        _commandCompleted.Raise(notification);
    }

private:
    bool Record(bool open, std::string_view requestId) {
        // Kept even when Accept is false, so refused sends can be counted too. The id is copied
        // since the view may not outlive the call.
        Intents.push_back({open, std::string(requestId)});
        return Accept;
    }

    Foundation::Event<> _snapshotApplied;
    Foundation::Event<> _opened;
    Foundation::Event<> _closed;
    CommandCompletedEvent _commandCompleted;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client::Testing

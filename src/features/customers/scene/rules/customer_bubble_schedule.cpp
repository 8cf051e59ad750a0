/*
 * Decides which speaker's bubble shows which line, using deadlines compared with the schedule's
 * own clock. Apply turns a state into at most one queued reason per speaker; Tick later ranks the
 * speakers, and Speak turns a queued reason into text on the stage. Setting Until to zero is how a
 * line is cut short: the view itself goes at a later Tick. _ordered and _visible point into
 * _entries and are refilled before Tick reads them, so entries must not be removed while Tick
 * runs.
 */
#include "features/customers/scene/rules/customer_bubble_schedule.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerFeedbackReason;

constexpr auto None = CustomerFeedbackReason::None;
// The reason a pending recovery line is queued under; only a marker.
constexpr auto RecoveryMarker = CustomerFeedbackReason::PurchaseCompleted;

int Priority(CustomerFeedbackReason reason) { return CustomerBubblePhrases::Priority(reason); }
bool Standing(CustomerFeedbackReason reason) { return CustomerBubblePhrases::IsStanding(reason); }

}  // namespace

CustomerBubbleSchedule::CustomerBubbleSchedule(ICustomerBubbleStage& stage, CustomerBubblePhraseProvider provider)
    : _stage(stage), _provider(std::move(provider)) {}

// Map nodes do not move, so the returned reference survives later insertions and ends only when
// this entry is erased.
CustomerBubbleSchedule::Entry& CustomerBubbleSchedule::FindOrCreate(std::string_view id) {
    auto found = _entries.find(id);
    if (found == _entries.end()) {
        found = _entries.emplace(std::string(id), Entry{}).first;
        found->second.Id = std::string(id);
    }
    return found->second;
}

const CustomerBubbleSchedule::Entry* CustomerBubbleSchedule::Find(std::string_view id) const {
    const auto found = _entries.find(id);
    return found == _entries.end() ? nullptr : &found->second;
}

void CustomerBubbleSchedule::Apply(const Shared::CustomerEntityStateDto& state, bool snapshot) {
    const bool created = _entries.find(state.EntityId) == _entries.end();
    Entry& entry = FindOrCreate(state.EntityId);
    if (created) {
        // The seed is taken only when Apply itself creates the entry, so a speaker first met
        // through ShowExternal keeps seed 0.
        entry.Seed = state.VisualSeed;
    }
    const auto feedback = state.Feedback;
    bool hit = false;
    bool recovery = false;
    if (!snapshot) {
        // Comparing sequences makes a repeated state count as one hit. A new entry starts at 0, so
        // a first state with sequence 0 is no hit.
        hit = (feedback == CustomerFeedbackReason::Attacked || feedback == CustomerFeedbackReason::ThiefCaught) &&
              state.HitSequence != entry.HitSequence;
        if (hit) {
            ++entry.HitCount;
        }
        // Must be worked out before Interrupted is overwritten below, since it detects the change
        // from interrupted to not interrupted.
        recovery = entry.Interrupted && !state.IsInterrupted && entry.HitCount > 0;
    }
    // The product counts as well: OutOfStock for a second product is new feedback although the
    // reason is the same.
    const bool changed = feedback != entry.Reason || state.ProductId != entry.Product;
    entry.Interrupted = state.IsInterrupted;
    entry.HitSequence = state.HitSequence;

    if (snapshot) {
        // The reason, product and hit sequence are still stored, so the same state arriving again
        // as an update stays silent.
        _stage.Hide(entry.Id);
        entry.Until = 0.0f;
        entry.PendingReason = None;
        entry.PendingRecovery = false;
        entry.DisplayThemed = false;
        entry.Suppressed = true;
    } else if ((hit || changed) && _time >= entry.ExternalUntil) {
        entry.Suppressed = false;
        // A complaint that no longer holds ends at once, even for less urgent feedback: Impatient
        // gives way to PurchaseCompleted without running out its 3.4 s.
        if (Standing(entry.DisplayReason) && entry.DisplayReason != feedback) {
            entry.Until = 0.0f;
        }
        if (entry.PendingReason != None && Standing(entry.PendingReason) && entry.PendingReason != feedback) {
            entry.PendingReason = None;
        }
        if (feedback != None) {
            const int priority = Priority(feedback);
            // A hit restarts the bubble even at equal priority, so repeated blows each get a
            // reaction.
            if (hit || Priority(entry.DisplayReason) < priority) {
                entry.Until = 0.0f;
            }
            // At equal priority the newer reason wins. With Attacked queued at time 10, DirtyStore
            // is refused until 16.8, when the queued reason expires.
            if (entry.PendingReason == None || _time >= entry.PendingUntil ||
                priority >= Priority(entry.PendingReason)) {
                entry.PendingReason = feedback;
                entry.PendingRecovery = false;
                entry.PendingUntil = _time + PendingSeconds;
            }
        }
    }
    // Recovery has no built-in lines, so it is queued only if the provider has an answer now. The
    // provider sees None here but the marker reason in Speak, so it must go by the recovery flag.
    if (recovery && entry.PendingReason == None && (feedback == CustomerFeedbackReason::Attacked || feedback == None) &&
        _provider && _provider(entry.Id, None, entry.HitCount, true).has_value()) {
        entry.PendingReason = RecoveryMarker;
        entry.PendingRecovery = true;
        entry.PendingUntil = _time + PendingSeconds;
    }
    entry.Product = state.ProductId;
    entry.Reason = feedback;
}

void CustomerBubbleSchedule::ShowExternal(std::string_view id, std::string_view text) {
    if (text.empty()) {
        return;
    }
    Entry& entry = FindOrCreate(id);
    entry.PendingRecovery = false;
    entry.DisplayThemed = false;
    entry.DisplayReason = CustomerFeedbackReason::Attacked;  // only a new hit replaces it
    entry.PendingReason = None;
    entry.Suppressed = false;
    entry.HiddenFor = 0.0f;
    entry.Text = std::string(text);
    _stage.Show(entry.Id, text);
    entry.Until = _time + Duration;
    // Until then Apply only records feedback. Tick can still queue a standing reason from that
    // record; other reasons are not spoken afterwards.
    entry.ExternalUntil = _time + Duration;
}

void CustomerBubbleSchedule::SetCustomerVisible(std::string_view id, bool visible) {
    const auto found = _entries.find(id);
    if (found != _entries.end()) {
        found->second.CustomerVisible = visible;
    }
}

void CustomerBubbleSchedule::InvalidateThemed(std::optional<std::string_view> id) {
    const auto invalidate = [](Entry& entry) {
        // A queued ordinary reason can stay, because Speak asks the provider for its text only
        // when the line starts.
        if (entry.DisplayThemed) {
            entry.Until = 0.0f;
            entry.DisplayThemed = false;
        }
        if (entry.PendingRecovery) {
            entry.PendingReason = None;
            entry.PendingRecovery = false;
        }
    };
    if (id) {
        const auto found = _entries.find(*id);
        if (found != _entries.end()) {
            invalidate(found->second);
        }
        return;
    }
    for (auto& [key, entry] : _entries) {
        invalidate(entry);
    }
}

void CustomerBubbleSchedule::Remove(std::string_view id) {
    const auto found = _entries.find(id);
    if (found == _entries.end()) {
        return;
    }
    // The copy is needed because `id` may view the entry's own string, which the erase frees.
    const std::string key = found->first;
    _entries.erase(found);
    _stage.Destroy(key);
}

void CustomerBubbleSchedule::Clear() {
    while (!_entries.empty()) {
        Remove(std::string(_entries.begin()->first));
    }
}

bool CustomerBubbleSchedule::IsShown(const Entry& entry) const {
    return _time < entry.Until && _stage.IsShowing(entry.Id);
}

void CustomerBubbleSchedule::Tick(float deltaSeconds) {
    // The clock advances before the early returns, so lines and queued reasons also expire while
    // nothing can be presented.
    _time += deltaSeconds;
    _frameSeconds = std::max(deltaSeconds, 0.0f);
    if (!_stage.CanPresent()) {
        return;
    }
    if (!_stage.CameraActive()) {
        // Only the views are hidden and the deadlines stay, so a line with time left is resumed
        // once the camera is active again.
        for (auto& [id, entry] : _entries) {
            _stage.Hide(id);
        }
        return;
    }
    _visible.clear();
    _ordered.clear();
    for (auto& [id, entry] : _entries) {
        entry.Frame = CustomerBubbleFrame{};
        _stage.Measure(id, entry.CustomerVisible, entry.Frame);
        if (!entry.Frame.HasSpeaker) {
            entry.Frame.Distance = std::numeric_limits<float>::max();
        }
        _ordered.push_back(&entry);
    }
    // Order decides who gets the space, since later entries are tested against those already
    // placed. A shown bubble 12 m away therefore comes before a new hit 2 m away, and ties keep
    // the map's order from frame to frame.
    std::stable_sort(_ordered.begin(), _ordered.end(), [this](const Entry* a, const Entry* b) {
        const bool shownA = IsShown(*a);
        const bool shownB = IsShown(*b);
        if (shownA != shownB) {
            return shownA;
        }
        const int priorityA = a->PendingReason == None ? 0 : Priority(a->PendingReason);
        const int priorityB = b->PendingReason == None ? 0 : Priority(b->PendingReason);
        if (priorityA != priorityB) {
            return priorityA > priorityB;
        }
        return a->Frame.Distance < b->Frame.Distance;
    });
    for (Entry* entry : _ordered) {
        if (_time >= entry->Until) {
            _stage.Hide(entry->Id);
        }
        // Expiry comes before the standing check, so a complaint that stayed blocked too long can
        // be queued again in the same frame.
        if (_time >= entry->PendingUntil) {
            entry->PendingReason = None;
            entry->PendingRecovery = false;
        }
        // A complaint spoken at time 20 ends at 23.4 and is queued again from 34 on, counted from
        // the start of the line.
        if (entry->PendingReason == None && Standing(entry->Reason) && !entry->Suppressed && _time >= entry->Next) {
            entry->PendingReason = entry->Reason;
            entry->PendingUntil = _time + Duration;
        }
        if (!entry->CustomerVisible || !entry->Frame.HasSpeaker ||
            (_time >= entry->Until && entry->PendingReason == None)) {
            _stage.Hide(entry->Id);
            continue;
        }
        const bool blocked = Blocked(*entry);
        if (blocked) {
            entry->HiddenFor += _frameSeconds;
            // The grace applies only to a bubble already on show. With frames of 0.0625 s it goes
            // in the fourth blocked frame, at 0.25 s; behind the camera it goes at once.
            if (!IsShown(*entry) || entry->HiddenFor >= HideGrace || entry->Frame.Viewport.z <= 0.0f) {
                _stage.Hide(entry->Id);
                continue;
            }
        } else {
            entry->HiddenFor = 0.0f;
        }
        if (_time < entry->Until) {
            if (!_stage.IsShowing(entry->Id)) {
                _stage.Resume(entry->Id);
            }
        } else {
            _stage.Hide(entry->Id);
        }
        // A new line waits for a clear view and for the old line's end. Speak returns false only
        // for a recovery line that has lost its text.
        if (!blocked && _time >= entry->Until && entry->PendingReason != None && !entry->Suppressed && !Speak(*entry)) {
            continue;
        }
        if (_stage.IsShowing(entry->Id)) {
            // At 10 m the result is (13 - 10) / (13 - 7) = 0.5; the clamp gives 1 within 7 m.
            const float visibility =
                std::clamp((HideDistance - entry->Frame.Distance) / (HideDistance - FullDistance), 0.0f, 1.0f);
            _stage.Place(entry->Id, entry->Frame, visibility);
            _visible.push_back(entry);
        }
    }
}

bool CustomerBubbleSchedule::Blocked(Entry& entry) {
    const auto& frame = entry.Frame;
    if (frame.Distance >= HideDistance || frame.Viewport.z <= 0.0f || frame.Viewport.x < ViewportMargin ||
        frame.Viewport.x > 1.0f - ViewportMargin || frame.Viewport.y < ViewportMargin ||
        frame.Viewport.y > 1.0f - ViewportMargin) {
        return true;
    }
    for (const Entry* placed : _visible) {
        const auto& other = placed->Frame;
        // Boxes overlap only if both axes do: half widths of 100 px with centres 180 px apart
        // overlap in x, as 180 < 200. Touching edges do not count.
        if (std::abs(frame.Screen.x - other.Screen.x) < frame.HalfSize.x + other.HalfSize.x &&
            std::abs(frame.Screen.y - other.Screen.y) < frame.HalfSize.y + other.HalfSize.y) {
            return true;
        }
    }
    return _stage.IsOccluded(entry.Id, frame);
}

bool CustomerBubbleSchedule::Speak(Entry& entry) {
    const auto reason = entry.PendingReason;
    std::optional<std::vector<std::string>> provided;
    if (_provider) {
        provided = _provider(entry.Id, reason, entry.HitCount, entry.PendingRecovery);
    }
    std::vector<std::string> lines;
    bool themed = false;
    if (entry.PendingRecovery) {
        // Without this exit the marker reason would fetch the PurchaseCompleted lines.
        if (!provided || provided->empty()) {
            entry.PendingReason = None;
            entry.PendingRecovery = false;
            return false;
        }
        lines = std::move(*provided);
        themed = true;
    } else if (provided && !provided->empty()) {
        lines = std::move(*provided);
        themed = true;
    } else {
        for (const auto line : CustomerBubblePhrases::Lines(reason)) {
            lines.emplace_back(line);
        }
    }
    const auto count = static_cast<std::uint64_t>(lines.size());
    for (std::uint64_t tried = 0; tried < count; ++tried) {
        // The seed is reduced first so that the 64-bit sum cannot wrap: rotation 3, seed 12 and
        // five lines give (3 + 2) % 5 = 0. With no lines the loop body is not entered, so there is
        // no division by zero.
        const auto index = static_cast<std::size_t>((entry.Rotation + entry.Seed % count) % count);
        ++entry.Rotation;
        const std::string& candidate = lines[index];
        // A placed text that begins with the candidate counts as the same phrase. This entry is
        // not in _visible yet, so its own last line does not block it.
        const bool repeated = std::any_of(_visible.begin(), _visible.end(), [&](const Entry* placed) {
            return placed->Text.compare(0, candidate.size(), candidate) == 0;
        });
        if (repeated) {
            continue;
        }
        entry.PendingReason = None;
        entry.Next = _time + Cooldown;
        entry.DisplayThemed = themed;
        entry.PendingRecovery = false;
        entry.DisplayReason = reason;
        entry.HiddenFor = 0.0f;
        entry.Text = candidate;
        _stage.Show(entry.Id, candidate);
        entry.Until = _time + Duration;
        return true;
    }
    // When other bubbles already show every candidate, the reason is dropped and the cooldown
    // starts anyway, so a standing complaint tries again 14 s later.
    entry.PendingReason = None;
    entry.Next = _time + Cooldown;
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client

/*
 * Keeps one sample per shown customer, with its newest pose and the pose last reported delivered,
 * and offers pages of customers whose difference matters or whose delivery is getting old.
 * SelectPageInto refreshes the samples, drops customers no longer given and calls ChoosePage only
 * when no page is on offer. OnPageAdmitted stores the delivered poses and empties the offer, so
 * the next selection chooses afresh. The offer holds pointers to the map's keys, which std::map
 * leaves in place while other entries come and go.
 */
#include "features/customers/motion/client/customer_motion_scheduler.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Quorvane::Pellowick::Features::Customers::Client {

using Shared::CustomerMotionPose;

namespace {

bool SameTransform(const CustomerMotionPose& a, const CustomerMotionPose& b) noexcept {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Yaw == b.Yaw;
}

bool DifferentFlags(const CustomerMotionPose& a, const CustomerMotionPose& b) noexcept {
    return a.Hit != b.Hit || a.Interrupted != b.Interrupted || a.Retiring != b.Retiring;
}

bool MovedEnough(const CustomerMotionPose& a, const CustomerMotionPose& b) noexcept {
    constexpr std::int64_t limit = CustomerMotionScheduler::PositionThresholdMillimeters;
    // Widened before subtracting, because the gap between two far 32-bit coordinates does not fit
    // in 32 bits.
    const std::int64_t dx = std::int64_t{a.X} - b.X;
    const std::int64_t dy = std::int64_t{a.Y} - b.Y;
    const std::int64_t dz = std::int64_t{a.Z} - b.Z;
    // One axis at 20 mm or more is enough; below that the squares are small, whatever the coordinates.
    if (std::abs(dx) >= limit || std::abs(dy) >= limit || std::abs(dz) >= limit ||
        dx * dx + dy * dy + dz * dz >= limit * limit) {
        return true;
    }
    const int turn = std::abs(int{a.Yaw} - int{b.Yaw});
    // The turn counts the shorter way round: 35990 and 10 differ by 35980, so 36000 - 35980 = 20
    // is compared with the limit of 100.
    return std::min(turn, 36'000 - turn) >= CustomerMotionScheduler::YawThresholdHundredths;
}

}  // namespace

std::vector<CustomerMotionPose> CustomerMotionScheduler::SelectPage(std::span<const CustomerMotionPose> poses,
                                                                    double now) {
    std::vector<CustomerMotionPose> page;
    page.resize(SelectPageInto(poses, now, page));
    return page;
}

std::size_t CustomerMotionScheduler::SelectPageInto(std::span<const CustomerMotionPose> poses, double now,
                                                    std::vector<CustomerMotionPose>& page) {
    if (!std::isfinite(now) || now < 0) {
        throw Foundation::ArgumentOutOfRangeError("now", now, "The motion clock must be finite and not negative.");
    }
    // The identities sorted in a list kept between calls (a set would allocate a node for each every call).
    auto& seen = _seen;
    seen.clear();
    for (const CustomerMotionPose& pose : poses) {
        // These are views into the caller's poses, good only while those live; the next call
        // clears them before anything reads them.
        seen.push_back(pose.Id);
    }
    std::sort(seen.begin(), seen.end());
    // Checked before any sample is touched, so a throw leaves the samples and the page on offer as
    // they were.
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
        throw Foundation::ArgumentError("Customer samples must have unique identities.", "poses");
    }
    const auto present = [&seen](std::string_view id) { return std::binary_search(seen.begin(), seen.end(), id); };
    for (const CustomerMotionPose& pose : poses) {
        Sample& sample = _samples.try_emplace(pose.Id).first->second;
        // Compares with the pose of the previous call, not the delivered one: it tells whether the
        // customer is still moving.
        const bool changed = !sample.Current || !SameTransform(*sample.Current, pose);
        // A customer never delivered, or whose flags differ from the delivered ones, stays dirty
        // without looking at distance.
        bool dirty = true;
        if (sample.Admitted && !DifferentFlags(*sample.Admitted, pose)) {
            if (MovedEnough(*sample.Admitted, pose)) {
                dirty = true;
            } else if (changed) {
                dirty = false;  // still moving a little: wait until it rests
            } else {
                dirty = !SameTransform(pose, *sample.Admitted);  // came to rest a little away from the delivered pose
            }
        }
        // Only the step from clean to dirty sets the time, so a customer that keeps moving keeps
        // its place in the queue.
        if (dirty && !sample.Dirty) {
            sample.DirtySince = now;
        }
        sample.Dirty = dirty;
        sample.Current = pose;
    }
    // The pending entries point at the samples' keys: they go before the samples do.
    std::erase_if(_pending, [&](const std::string* id) { return !present(*id); });
    std::erase_if(_samples, [&](const auto& entry) { return !present(entry.first); });
    // Also true when every customer on offer has gone, so a fresh page is chosen in the same call.
    if (_pending.empty()) {
        ChoosePage(now);
    }
    if (page.size() < _pending.size()) {
        page.resize(_pending.size());
    }
    for (std::size_t i = 0; i < _pending.size(); ++i) {
        // Reads the newest pose even for a customer chosen some calls ago; the lookup cannot miss,
        // as entries without a sample were erased above.
        page[i] = *_samples.find(*_pending[i])->second.Current;
    }
    return _pending.size();
}

void CustomerMotionScheduler::ChoosePage(double now) {
    auto& dirty = _dirty;
    auto& due = _due;
    dirty.clear();
    due.clear();
    for (const auto& [id, sample] : _samples) {
        if (sample.Dirty) {
            dirty.push_back({sample.DirtySince, &id});
        } else if (sample.Admitted) {  // a sample that is not dirty has always been delivered
            const double refresh =
                sample.AdmittedAt + (sample.Current->Retiring ? RetiringRefreshSeconds : IdleRefreshSeconds);
            if (refresh <= now) {
                due.push_back({refresh, &id});
            }
        }
    }
    const auto earlier = [](const Candidate& a, const Candidate& b) {
        if (a.Key != b.Key) {
            return a.Key < b.Key;
        }
        return Foundation::Text::Utf16OrdinalCompare(*a.Id, *b.Id) < 0;
    };
    std::sort(dirty.begin(), dirty.end(), earlier);
    std::sort(due.begin(), due.end(), earlier);
    std::size_t nextDirty = 0;
    std::size_t nextDue = 0;
    for (std::size_t place = 0; place < Shared::CustomerMotionWire::MaximumEntries; ++place) {
        const bool dirtyLeft = nextDirty < dirty.size();
        const bool dueLeft = nextDue < due.size();
        if (!dirtyLeft && !dueLeft) {
            break;
        }
        // Places 2, 5, 8 and so on go to due customers, and either list fills in when the other
        // runs out: 2 dirty and 3 due give dirty, dirty, due, due, due.
        if (dueLeft && (place % 3 == 2 || !dirtyLeft)) {
            _pending.push_back(due[nextDue++].Id);
        } else {
            _pending.push_back(dirty[nextDirty++].Id);
        }
    }
}

void CustomerMotionScheduler::OnPageAdmitted(std::span<const CustomerMotionPose> poses, double now) {
    for (const CustomerMotionPose& pose : poses) {
        const auto found = _samples.find(pose.Id);
        if (found == _samples.end()) {
            continue;
        }
        Sample& sample = found->second;
        sample.Admitted = pose;
        sample.AdmittedAt = now;
        // Exact comparison without thresholds: the customer may have moved since the page was
        // made. The next selection judges it again with the thresholds.
        sample.Dirty = !SameTransform(*sample.Current, pose) || DifferentFlags(*sample.Current, pose);
        if (sample.Dirty) {
            sample.DirtySince = now;
        }
    }
    // Customers offered but not in `poses` stay dirty with their old time, so they come early in
    // the next page.
    _pending.clear();
}

void CustomerMotionScheduler::Clear() {
    // The pointers go before the keys they point at.
    _pending.clear();
    _samples.clear();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client

#pragma once

// Chooses on the host which customers enter the next motion page: poses that
// changed noticeably since the other devices last received them, oldest
// change first, and in every third place a delivered pose that is getting old
// (a resting customer every 5 seconds, a leaving one every 2 seconds). The
// page stays the same set of customers until its delivery is reported.

#include "features/customers/motion/shared/customer_motion_wire.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerMotionScheduler {
public:
    static constexpr double IdleRefreshSeconds = 5.0;
    static constexpr double RetiringRefreshSeconds = 2.0;
    static constexpr int PositionThresholdMillimeters = 20;
    static constexpr int YawThresholdHundredths = 100;

    // The poses of the next page (copies of the newest poses), from the poses of all shown customers.
    // ArgumentOutOfRangeError "now" when now is NaN, infinite or negative; ArgumentError "Customer samples must
    // have unique identities." for a repeated id.
    std::vector<Shared::CustomerMotionPose> SelectPage(std::span<const Shared::CustomerMotionPose> poses, double now);
    // The same written into the first elements of `page` (grown when short, never shrunk, so its poses' id storage
    // is reused from call to call); returns how many poses the page has.
    std::size_t SelectPageInto(std::span<const Shared::CustomerMotionPose> poses, double now,
                               std::vector<Shared::CustomerMotionPose>& page);

    // Records the delivery of a page (its decoded poses) at the clock value of the last SelectPage.
    void OnPageAdmitted(std::span<const Shared::CustomerMotionPose> poses, double now);

    // Forgets everything (the motion stream restarts).
    void Clear();

private:
    struct Sample {
        std::optional<Shared::CustomerMotionPose> Current;
        std::optional<Shared::CustomerMotionPose> Admitted;
        double AdmittedAt = 0;
        double DirtySince = 0;
        bool Dirty = false;
    };

    struct Candidate {
        double Key;
        const std::string* Id;
    };

    void ChoosePage(double now);

    std::map<std::string, Sample, std::less<>> _samples;
    // The page's customers: keys of _samples (a sample is forgotten only after its pending entry).
    std::vector<const std::string*> _pending;
    // ChoosePage's candidates (their storage kept between calls).
    std::vector<Candidate> _dirty;
    std::vector<Candidate> _due;
    // The identities of the last SelectPage's poses, sorted (its storage kept between calls).
    std::vector<std::string_view> _seen;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client

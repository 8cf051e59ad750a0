// Pose samples: the employees' live positions, about ten samples a second on the ephemeral channel.

#include <cmath>
#include <numbers>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

void EmployeeAuthorityRuntime::BindPoseSink(std::shared_ptr<Shared::IEmployeePoseSink> sink) {
    if (!sink) {
        throw Foundation::ArgumentNullError("sink");
    }
    // The sink can be set before a server exists; once a session is active it can no longer be
    // swapped.
    if (_server != nullptr && _server->SessionActive()) {
        throw Foundation::InvalidOperationError(
            "Bind the employee pose channel before the authority session activates.");
    }
    _poseSink = std::move(sink);
}

float EmployeeAuthorityRuntime::YawDegrees(const Shared::EmployeePoint& facing) noexcept {
    // A facing with almost no horizontal part has no direction to convert. The limit is on the
    // squared length, so it means 0.001.
    if (facing.X * facing.X + facing.Z * facing.Z < 0.000001f) {
        return 0.0f;
    }
    // X goes first, so 0 degrees looks along +z and the angle grows towards +x: (1, 0, 0) gives
    // 90.
    return static_cast<float>(std::atan2(static_cast<double>(facing.X), static_cast<double>(facing.Z)) * 180.0 /
                              std::numbers::pi);
}

void EmployeeAuthorityRuntime::PublishPose() noexcept {
    try {
        if (!_poseSink || !_poseSink->IsReady()) {
            return;
        }
        if (++_ticksSincePosePublish < PosePublishIntervalTicks) {
            return;
        }
        // Restarted before the sample is built, so an empty roster or a refused sample also waits
        // a full interval.
        _ticksSincePosePublish = 0;
        const std::size_t n = _state.Employees.size();
        if (n == 0) {
            return;
        }
        const std::size_t k = std::min(n, Shared::EmployeePoseWireContract::MaximumEmployeesPerSample);
        Shared::EmployeePoseSnapshot sample;
        for (std::size_t i = 0; i < k; ++i) {
            // The modulo wraps past the end of the roster and also copes with a cursor left beyond
            // a roster that has since shrunk.
            const auto& e = _state.Employees[(_poseCursor + i) % n];
            sample.Employees.push_back({e.Id, e.Position.X, e.Position.Y, e.Position.Z, YawDegrees(e.FacingDirection)});
        }
        // Zero is skipped when the counter wraps.
        if (++_poseSequence == 0) {
            ++_poseSequence;
        }
        sample.Sequence = _poseSequence;
        // Only an accepted sample moves the cursor. A refused one has used up its sequence number,
        // but the same employees go out again next time.
        if (_poseSink->TryPublish(sample.Sequence, Networking::Protocol::Mapping::RecordJson::Write(sample))) {
            _poseCursor = (_poseCursor + k) % n;
        }
    } catch (...) {
        // Pose publishing never stops the host's step; the next sample goes out later.
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server

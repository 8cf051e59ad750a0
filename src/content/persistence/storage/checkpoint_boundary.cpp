/*
 * Builds a checkpoint boundary from three callables and forwards each interface call to its own
 * one; an empty request or release makes that call do nothing.
 */
#include "content/persistence/storage/checkpoint_boundary.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

DelegateCheckpointBoundary::DelegateCheckpointBoundary(std::function<bool()> canCapture, std::function<void()> request,
                                                       std::function<void()> release)
    : _canCapture(std::move(canCapture)), _request(std::move(request)), _release(std::move(release)) {
    // The test reads the member because the parameter has already been moved from.
    if (!_canCapture) {
        throw Foundation::ArgumentNullError("canCapture");
    }
}

void DelegateCheckpointBoundary::RequestCapture() {
    if (_request) {
        _request();
    }
}

void DelegateCheckpointBoundary::ReleaseCapture() {
    if (_release) {
        _release();
    }
}

}  // namespace Quorvane::Pellowick::Persistence::Storage

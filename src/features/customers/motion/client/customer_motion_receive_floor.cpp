/*
 * Lets a numbered update through only when it is newer than the last one taken from the same
 * authority and epoch.
 */
#include "features/customers/motion/client/customer_motion_receive_floor.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

bool CustomerMotionReceiveFloor::TryAccept(std::string_view authorityPlayerId, std::uint32_t authorityEpoch,
                                           std::uint64_t sequence) {
    if (sequence == 0 || authorityEpoch == 0 || authorityPlayerId.empty()) {
        return false;
    }
    // A change of authority or epoch restarts the floor: after floor 9, sequence 3 of another
    // epoch is taken and the floor becomes 3.
    if (authorityPlayerId != _authority || authorityEpoch != _epoch) {
        _authority = std::string(authorityPlayerId);
        _epoch = authorityEpoch;
        _floor = sequence;
        return true;
    }
    if (sequence <= _floor) {
        return false;
    }
    _floor = sequence;
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client

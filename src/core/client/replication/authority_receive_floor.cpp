/*
 * Remembers a single authority, epoch and floor, and takes a well-formed sample when its authority
 * or epoch differs or its sequence is higher.
 */
#include "core/client/replication/authority_receive_floor.hpp"

namespace Quorvane::Pellowick::Client::Replication {

bool AuthorityReceiveFloor::TryAccept(std::string_view authorityPlayerId, std::uint32_t authorityEpoch,
                                      std::uint64_t sequence) {
    if (sequence == 0 || authorityEpoch == 0 || authorityPlayerId.empty()) {
        return false;
    }
    // An earlier key that returns counts as new: after epoch 41 at 10, then epoch 77, epoch 41 at
    // 5 is taken.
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

void AuthorityReceiveFloor::Reset() noexcept {
    _authority.clear();
    _epoch = 0;
    _floor = 0;
}

}  // namespace Quorvane::Pellowick::Client::Replication

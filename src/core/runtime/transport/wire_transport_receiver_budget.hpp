#pragma once

// Whether a transport sends a Snapshot packet for exactly one receiver on that receiver's own budget once its shared
// send rate is spent (the queued transports do). A sender may then put one player's short, strictly sequential
// exchange, such as the steps of a join, at Snapshot priority beside that player's transfer, and the room's steady
// traffic neither holds it back nor is held back by it. On a transport without it Snapshot is the least-served
// reliable priority, so such messages stay Critical there. Transports without the interface have no such budget.

namespace Quorvane::Pellowick::Networking::Transport {

class IWireTransportReceiverBudget {
public:
    virtual ~IWireTransportReceiverBudget() = default;
    // True when single-receiver Snapshot packets may leave on the receiver's own budget.
    virtual bool SendsSnapshotsOnReceiverBudget() const noexcept = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Transport

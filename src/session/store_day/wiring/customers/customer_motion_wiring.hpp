#pragma once

// Customer motion between devices: the host samples where the scene's
// customers stand every 0.2 s of presentation time, lets the motion scheduler
// choose a page, encodes it with the customer replica's revision and
// publishes it as host-originated ephemeral state 1002 ("customers.store");
// the admission handler learns which pages the router really broadcast. A
// guest takes a page only when its sequence is above the floor of the same
// authority and epoch (a restarted host starts again from 1) and passes it to
// MotionReceived. Bound with the scene's customers (BindCustomerMotion),
// unbound with the scene. Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "features/customers/motion/client/customer_motion_receive_floor.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class CustomerMotionWiring final : public IStoreDayFeatureWiring {
public:
    static constexpr double SampleSeconds = 0.2;
    using Poses = std::span<const Features::Customers::Shared::CustomerMotionPose>;

    explicit CustomerMotionWiring(StoreDayContext& session);
    ~CustomerMotionWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::CustomerMotion; }
    // Host: registers the admission handler of 1002.
    void ConfigureAuthority() override;
    void UnbindScene() override { UnbindCustomerMotion(); }
    void Dispose() override { UnbindCustomerMotion(); }

    // Publishes on `presentationTicked` (seconds of each rendered frame) and receives from the router.
    void BindCustomerMotion(Foundation::Event<float>& presentationTicked);
    void UnbindCustomerMotion();

    // Host: one presentation frame.
    void PublishCustomerMotion(double deltaSeconds);
    // Guest: one message the authority sent.
    void ReceiveCustomerMotion(const Networking::Protocol::EphemeralMessage& message);

    // Guest: the revision and poses of every page taken.
    Foundation::Event<std::uint32_t, Poses>& MotionReceived() noexcept { return _received; }
    std::uint64_t PublishedSequence() const noexcept { return _sequence; }
    const Features::Customers::Client::CustomerMotionReceiveFloor& ReceiveFloor() const noexcept { return _floor; }
    std::int64_t PagesReceived() const noexcept { return _pagesReceived; }

private:
    class Admission;

    StoreDayContext& _session;
    std::shared_ptr<Admission> _admission;  // host only
    double _time = 0.0;
    double _elapsed = 0.0;
    // The host's last sample of its customers' poses, kept for the next one's storage.
    std::vector<Features::Customers::Shared::CustomerMotionPose> _poses;
    std::uint64_t _sequence = 0;
    Features::Customers::Client::CustomerMotionReceiveFloor _floor;
    std::int64_t _pagesReceived = 0;
    Foundation::Event<std::uint32_t, Poses> _received;
    Foundation::Subscription _tick;
    Foundation::Subscription _router;
    bool _bound = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay

/*
 * Carries customer poses from the host's scene to the guests, one page at a time. On the host a
 * frame tick captures the active customers, the admission handler's scheduler picks a page, and
 * the encoded page goes to the router. Once the router reports that page as broadcast, the handler
 * decodes it and tells the scheduler. A guest has no admission handler, and that is how the shared
 * methods tell the roles apart: it checks, decodes and raises each page the router delivers.
 */
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"

#include <string>
#include <vector>

#include "core/server/entry/authority_ephemeral_state_registry.hpp"
#include "features/customers/motion/client/customer_motion_scheduler.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Customers::Shared::CustomerMotionPose;
using Features::Customers::Shared::CustomerMotionWire;
using Networking::Protocol::EphemeralMessage;

bool IsMotion(const EphemeralMessage& message) {
    return message.StateTypeId == CustomerMotionWire::Type && message.StateSchemaVersion == CustomerMotionWire::Schema &&
           message.EntityId == CustomerMotionWire::Owner;
}

}  // namespace

// The host's handler of 1002: peers may not send customer motion; the router tells which pages it broadcast.
class CustomerMotionWiring::Admission final : public Pellowick::Server::Entry::IAuthorityEphemeralStateHandler,
                                              public Pellowick::Server::Entry::IAuthorityEphemeralBroadcastObserver {
public:
    std::uint16_t StateTypeId() const override { return CustomerMotionWire::Type; }
    std::uint16_t SchemaVersion() const override { return CustomerMotionWire::Schema; }
    bool TryCanonicalize(std::string_view, double, const EphemeralMessage&, EphemeralMessage&) override { return false; }

    // A notice at or below the last admitted sequence or the floor is dropped, so a page counts
    // once and a page of an earlier binding does not count at all. After Reset(12) a late notice
    // for 12 is ignored and 13 is taken.
    void OnCanonicalBroadcastAdmitted(const EphemeralMessage& message) override {
        if (!IsMotion(message) || message.Sequence <= _admitted || message.Sequence <= _sequenceFloor) {
            return;
        }
        std::uint32_t revision = 0;
        // The poses are read back from the payload because _page may already hold a later choice
        // by the time the notice arrives.
        if (!CustomerMotionWire::TryDecode(message.Payload, revision, _decoded) || _decoded.empty()) {
            return;
        }
        _admitted = message.Sequence;
        _scheduler.OnPageAdmitted(_decoded, _sampleTime);
    }

    // Pages published up to `lastPublished` are never admitted afterwards.
    void Reset(std::uint64_t lastPublished) {
        // _admitted is left as it is: the wiring's sequence keeps rising across bindings, so the
        // old value can never block a new page.
        _sequenceFloor = lastPublished;
        _sampleTime = 0.0;
        _scheduler.Clear();
    }

    // The next page's poses, valid until the next call.
    std::span<const CustomerMotionPose> Prepare(std::span<const CustomerMotionPose> poses, double now) {
        _sampleTime = now;
        const std::size_t count = _scheduler.SelectPageInto(poses, now, _page);
        // Only the first `count` entries belong to this page.
        return {_page.data(), count};
    }

private:
    Features::Customers::Client::CustomerMotionScheduler _scheduler;
    // The last page chosen and the last page decoded (their poses' storage kept between pages).
    std::vector<CustomerMotionPose> _page;
    std::vector<CustomerMotionPose> _decoded;
    std::uint64_t _admitted = 0;
    std::uint64_t _sequenceFloor = 0;
    double _sampleTime = 0.0;
};

CustomerMotionWiring::CustomerMotionWiring(StoreDayContext& session) : _session(session) {}

CustomerMotionWiring::~CustomerMotionWiring() = default;

void CustomerMotionWiring::ConfigureAuthority() {
    _admission = std::make_shared<Admission>();
    _session.AuthorityServer()->Ephemeral().Register(_admission);
}

// Unbinding first keeps a second bind from leaving two subscriptions that would publish or receive
// twice. The clocks restart at zero, so the scheduler, which holds times of the old clock, is
// cleared with them.
void CustomerMotionWiring::BindCustomerMotion(Foundation::Event<float>& presentationTicked) {
    UnbindCustomerMotion();
    _time = 0.0;
    _elapsed = 0.0;
    if (_admission) {
        _admission->Reset(_sequence);
    }
    if (const auto& router = _session.Router()) {
        _router = router->AuthorityEphemeralReceived().Subscribe(
            [this](const EphemeralMessage& message) { ReceiveCustomerMotion(message); });
    }
    _tick = presentationTicked.Subscribe([this](float delta) { PublishCustomerMotion(delta); });
    _bound = true;
}

void CustomerMotionWiring::UnbindCustomerMotion() {
    _router = {};
    _tick = {};
    // UnbindScene and Dispose both end here; _bound lets the handler be reset once for each
    // binding.
    if (_bound && _admission) {
        _admission->Reset(_sequence);
    }
    _bound = false;
}

void CustomerMotionWiring::PublishCustomerMotion(double deltaSeconds) {
    auto* presentation = _session.Shopping().Presentation();
    const auto& router = _session.Router();
    const auto& replica = _session.CustomerReplica();
    // These checks come before the clocks advance, so frames without a scene, replica or usable
    // router add no time.
    if (!_admission || presentation == nullptr || !router || !replica || !router->CanExchangeEphemeral()) {
        return;
    }
    _time += deltaSeconds;
    _elapsed += deltaSeconds;
    // Frames of 0.06 s reach 0.24 on the fourth, which samples; the 0.04 left over is dropped, not
    // carried into the next round.
    if (_time < SampleSeconds) {
        return;
    }
    _time = 0.0;
    // The replica's customers read in place (the scheduler's choice does not depend on their order), into the
    // poses kept from the last sample: their ids' storage is reused.
    std::size_t captured = 0;
    replica->VisitActive([&](const auto& customer) {
        if (captured == _poses.size()) {
            _poses.emplace_back();
        }
        auto& pose = _poses[captured];
        // `captured` moves on only after a successful capture, so the next customer overwrites a
        // failed slot. _poses never shrinks, and entries past `captured` are leftovers that must
        // not be sent.
        if (presentation->CaptureMotionInto(customer.EntityId, pose)) {
            pose.Id.assign(customer.EntityId);
            ++captured;
        }
    });
    const auto page = _admission->Prepare(std::span<const CustomerMotionPose>(_poses.data(), captured), _elapsed);
    if (page.empty()) {
        return;
    }
    std::size_t written = 0;
    std::string payload;
    try {
        payload = CustomerMotionWire::Encode(replica->StateRevision(), page, written);
    } catch (const std::exception&) {
        return;  // the poses stay pending for the next round
    }
    if (written == 0) {
        return;
    }
    EphemeralMessage message;
    message.EntityId = std::string(CustomerMotionWire::Owner);
    message.StateTypeId = CustomerMotionWire::Type;
    message.StateSchemaVersion = CustomerMotionWire::Schema;
    message.Payload = std::move(payload);
    // Numbers start at 1 and are used up only by a page with content. The result of the send is
    // not needed here, since the scheduler learns of success through OnCanonicalBroadcastAdmitted.
    message.Sequence = ++_sequence;
    router->TrySetAuthorityOriginEphemeral(message);
}

void CustomerMotionWiring::ReceiveCustomerMotion(const EphemeralMessage& message) {
    const auto& router = _session.Router();
    if (_admission || !router || !IsMotion(message)) {
        return;
    }
    std::uint32_t revision = 0;
    std::vector<CustomerMotionPose> poses;
    // Decoding comes before the floor is asked, so an unreadable page cannot raise the floor.
    if (!CustomerMotionWire::TryDecode(message.Payload, revision, poses)) {
        return;
    }
    // Sequences are the authority's own: a new authority or epoch starts a new floor.
    if (!_floor.TryAccept(router->AuthorityPlayerId(), router->AuthorityEpoch(), message.Sequence)) {
        return;
    }
    ++_pagesReceived;
    // The span points into a local vector: a subscriber that needs the poses after the event must
    // copy them.
    _received.Raise(revision, Poses(poses));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay

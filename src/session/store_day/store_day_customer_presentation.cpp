// The store-day session's binding of the scene's customer figures and counters, and the host's plans for the
// counters players build.

#include "core/foundation/errors.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "session/store_day/store_day_checkout_stations.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Client::CheckoutStationTestController;

// The order matters: old bindings go first, then the root is bound and recorded, then motion is
// connected, and the counters come last. Without a scene it throws before anything is changed, so
// an earlier presentation stays bound.
void StoreDayRuntimeSession::BindCustomerPresentation(Features::Customers::Client::CustomerPresentationSceneRoot& root,
                                                      Features::Customers::Client::ICustomerScenePlayer& player) {
    if (!_scene) {
        throw Foundation::InvalidOperationError("Bind the gameplay scene before its customer presentation.");
    }
    UnbindCustomerPresentation();
    const bool host = _server != nullptr;
    root.Bind(_customerReplica, &player, host);
    _customerPresentation = &root;
    _customerMotion->BindCustomerMotion(player.PresentationTicked());
    // Only a session without its own server subscribes to received motion pages. The handler looks
    // the figures up at each page instead of capturing the root, so a page arriving after the root
    // is gone is dropped.
    if (!host) {
        _customerMotionPages = _customerMotion->MotionReceived().Subscribe(
            [this](std::uint32_t revision, CustomerMotionWiring::Poses poses) {
                if (auto* figures = _customerPresentation.Get()) {
                    figures->ReceiveMotion(revision, poses);
                }
            });
    }
    // Must follow the recording of the figures: a counter registered while the session has none
    // gets its layout registered but no station or presentation binding.
    _checkoutStations->BindAll(_scene->GameplayScene());
}

void StoreDayRuntimeSession::RegisterCheckoutStation(CheckoutStationTestController* station) {
    _checkoutStations->Register(station);
}

void StoreDayRuntimeSession::UnregisterCheckoutStation(CheckoutStationTestController* station) {
    _checkoutStations->Unregister(station);
}

bool StoreDayRuntimeSession::IsCheckoutStationBound(const CheckoutStationTestController* station) const {
    return _checkoutStations->IsBound(station);
}

namespace {

// Gives the three plan methods below one common answer when the session has no customer authority:
// a rejected plan with a reason, not an exception or a null.
StoreDayRuntimeSession::Plan WithoutCustomers() {
    return StoreDayRuntimeSession::Plan::Reject(Pellowick::Server::Commands::AuthorityCommandRejection::HandlerFailure,
                                                "Checkout stations require the customer authority.");
}

}  // namespace

// The session decides nothing about the counter itself; the authority's facilities make the plan,
// and their answer, rejection included, is returned unchanged.
StoreDayRuntimeSession::Plan StoreDayRuntimeSession::PlanCreateCheckoutStation(std::string_view stationId) {
    return _customerEntityAuthority != nullptr
               ? _customerEntityAuthority->Facilities().PlanCreateCheckoutStation(stationId)
               : WithoutCustomers();
}

StoreDayRuntimeSession::Plan StoreDayRuntimeSession::PlanMoveCheckoutStation(std::string_view stationId) {
    return _customerEntityAuthority != nullptr
               ? _customerEntityAuthority->Facilities().PlanMoveCheckoutStation(stationId)
               : WithoutCustomers();
}

StoreDayRuntimeSession::Plan StoreDayRuntimeSession::PlanRemoveCheckoutStation(std::string_view stationId) {
    return _customerEntityAuthority != nullptr
               ? _customerEntityAuthority->Facilities().PlanRemoveCheckoutStation(stationId)
               : WithoutCustomers();
}

// Without the customer authority the answer is false, in line with PlanMoveCheckoutStation, which
// rejects in that case.
bool StoreDayRuntimeSession::CanRelocateCheckoutStation(std::string_view stationId) const {
    return _customerEntityAuthority != nullptr &&
           _customerEntityAuthority->Facilities().CanRelocateCheckoutStation(stationId);
}

// Counters are released first, while the figures they were bound to are still bound; then the
// motion subscription is dropped, and only then is the root unbound. With nothing bound, or with
// the root already gone, the root step is skipped, so BindCustomerPresentation can call this every
// time.
void StoreDayRuntimeSession::UnbindCustomerPresentation() {
    _checkoutStations->ReleaseAll();
    _customerMotionPages = {};
    if (auto* root = _customerPresentation.Get()) {
        root->Unbind();
    }
    _customerPresentation = nullptr;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay

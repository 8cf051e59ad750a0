// The store-day session's binding of the scene's customer figures and counters.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/customer_motion_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Client::CheckoutStationAuthoring;
using Features::Customers::Client::CheckoutStationTestController;
using Features::Customers::Client::CheckoutWorldPresentation;

namespace {

// The pay point, then the authored queue points (the last repeated), eight in all.
constexpr std::int32_t QueueTransforms = 8;

}  // namespace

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
    if (!host) {
        _customerMotionPages = _customerMotion->MotionReceived().Subscribe(
            [this](std::uint32_t revision, CustomerMotionWiring::Poses poses) {
                if (auto* figures = _customerPresentation.Get()) {
                    figures->ReceiveMotion(revision, poses);
                }
            });
    }
    BindCheckout(_scene->GameplayScene());
}

void StoreDayRuntimeSession::BindCheckout(Engine::Scene scene) {
    for (auto* station : scene.FindComponents<CheckoutStationTestController>()) {
        RegisterCheckoutStation(station);
    }
}

bool StoreDayRuntimeSession::IsCheckoutStationBound(const CheckoutStationTestController* station) const {
    return station != nullptr && std::any_of(_checkoutBindings.begin(), _checkoutBindings.end(),
                                             [station](const CheckoutBinding& b) { return b.Station.Get() == station; });
}

void StoreDayRuntimeSession::RegisterCheckoutStation(CheckoutStationTestController* station) {
    auto* figures = _customerPresentation.Get();
    if (station == nullptr || figures == nullptr || IsCheckoutStationBound(station)) {
        return;
    }
    const std::string id = station->StationId();
    for (const auto& bound : _checkoutBindings) {
        if (bound.Station.IsAlive() && bound.StationId == id) {
            throw Foundation::InvalidOperationError("Duplicate checkout station identity.");
        }
    }
    auto* presentation = station->Object().GetComponent<CheckoutWorldPresentation>();
    if (presentation == nullptr) {
        throw Foundation::InvalidOperationError("Checkout world presentation is missing.");
    }
    station->BindAvailability([this, id] { return !_replicaFacilityOperational || _replicaFacilityOperational(id); });
    // The station's own runtime stays unbound: without a player root its cashier mode would answer the counter
    // replica in place of the local player's actions, and the local seat's cashier would be paid nothing.
    try {
        presentation->Bind(_customerReplica, _checkoutReplica, figures, _products, station, nullptr);
    } catch (...) {
        station->BindAvailability({});
        throw;
    }
    _checkoutBindings.push_back({station, presentation, id});

    Engine::SceneObject* look = &station->Object();
    if (const auto* authoring = station->Object().GetComponent<CheckoutStationAuthoring>();
        authoring != nullptr && authoring->CashierStandPoint() != nullptr) {
        look = &authoring->CashierStandPoint()->Object();
    }
    std::vector<Engine::SceneObject*> queue;
    for (std::int32_t index = 0; index < QueueTransforms; ++index) {
        auto* point = presentation->QueuePoint(index);
        queue.push_back(point != nullptr ? &point->Object() : nullptr);
    }
    figures->SetCheckoutLookTarget(id, look, std::move(queue), [this, id](std::int32_t index) {
        ShoppingWorld::Point point;
        return _shoppingWorld->TryGetCheckoutQueuePoint(id, index, point)
                   ? std::optional<Engine::Vec3>(ShoppingWorld::ToMeters(point))
                   : std::nullopt;
    });
}

void StoreDayRuntimeSession::UnregisterCheckoutStation(CheckoutStationTestController* station) {
    const auto found = std::find_if(_checkoutBindings.begin(), _checkoutBindings.end(),
                                    [station](const CheckoutBinding& b) { return b.Station.Get() == station; });
    if (station == nullptr || found == _checkoutBindings.end()) {
        return;
    }
    if (auto* figures = _customerPresentation.Get()) {
        figures->SetCheckoutLookTarget(found->StationId, nullptr);
    }
    _shoppingWorld->UnregisterCheckout(found->StationId);
    ReleaseCheckout(station, found->Presentation.Get());
    _checkoutBindings.erase(found);
}

void StoreDayRuntimeSession::ReleaseCheckout(CheckoutStationTestController* station,
                                             CheckoutWorldPresentation* presentation) {
    if (presentation != nullptr) {
        presentation->Unbind();
    }
    if (station != nullptr) {
        station->BindAvailability({});
    }
}

void StoreDayRuntimeSession::UnbindCustomerPresentation() {
    for (auto& bound : _checkoutBindings) {
        ReleaseCheckout(bound.Station.Get(), bound.Presentation.Get());
    }
    _checkoutBindings.clear();
    _customerMotionPages = {};
    if (auto* root = _customerPresentation.Get()) {
        root->Unbind();
    }
    _customerPresentation = nullptr;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay

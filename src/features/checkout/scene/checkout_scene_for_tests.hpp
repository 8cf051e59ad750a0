/*
 * Sets up a counter scene that a test drives by hand. CounterSceneTest instantiates the station
 * template, and its Bind hands the presentation the two replicas of ReplicaFeed, the fake views
 * and a catalog of box models; the test then feeds commits and calls Step to advance engine and
 * presentation together. WaitingCustomer and Scan only edit plain state data, which reaches the
 * replica when it is passed to Enter, Update, Depart or Snapshot. The views keep raw pointers, so
 * bags and hands must outlive their entries.
 */
#pragma once

// A headless counter for tests: the station template in a started engine, a
// product catalog whose models are boxes, a customer replica and a station
// replica fed with commits by hand, and a customer presentation stand-in
// (bags and right hands) for the counter to use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/client/checkout_station_replica.hpp"
#include "features/checkout/scene/checkout_customer_views.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "features/customers/client/customer_entity_replica.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::Testing {

// A bag that does what the counter asks at once; Ready and the calls are the test's.
class FakeBag final : public Engine::Component, public ICheckoutShoppingBag {
public:
    // Ownership is the counter's address, so two counters in one scene are told apart; while Owner
    // is null the answer is false for both.
    bool IsOwnedBy(const Engine::Component& counter) const override { return Owner == &counter; }
    // Takes the bag over without looking at the current owner: a second counter's claim replaces
    // the first, and Calls then holds two claims.
    void Claim(Engine::Component& counter) override {
        Owner = &counter;
        Calls.push_back("claim");
    }
    // Only the owner's release frees the bag, but the call is recorded either way, so a "release"
    // in Calls does not prove that Owner was cleared.
    void Release(Engine::Component& counter) override {
        if (Owner == &counter) {
            Owner = nullptr;
        }
        Calls.push_back("release");
    }
    // The bag jumps to the position at once; the rotation is ignored.
    void Park(Engine::Vec3 position, Engine::Quat) override {
        GetTransform().SetPosition(position);
        Calls.push_back("park");
    }
    // releaseStep runs inside this call and before the move to parkPosition, so code in it still
    // sees the bag where it stood before the pour. It must not be empty, since calling an empty
    // std::function throws. The pour position and rotation are ignored.
    void Pour(std::function<void()> releaseStep, Engine::Vec3, Engine::Quat, Engine::Vec3 parkPosition) override {
        Calls.push_back("pour");
        releaseStep();
        GetTransform().SetPosition(parkPosition);
    }
    bool Ready() const override { return IsReady; }
    // The offset is along the world's y axis, whatever the bag's rotation.
    Engine::Vec3 Mouth() const override { return GetTransform().Position() + Engine::Vec3(0.0f, 0.25f, 0.0f); }
    // Counted apart from Calls, so pulses do not disturb a comparison of the recorded call order.
    void Pulse() override { ++Pulses; }

    const Engine::Component* Owner = nullptr;
    bool IsReady = true;
    int Pulses = 0;
    std::vector<std::string> Calls;
};

class FakeCustomerViews final : public ICheckoutCustomerViews {
public:
    Engine::Component* TryGetShoppingBag(std::string_view customerId) override {
        // The map's default ordering compares std::string keys only, hence the copy of the view.
        const auto found = Bags.find(std::string(customerId));
        return found != Bags.end() ? found->second : nullptr;
    }
    Engine::Transform* TryGetRightHand(std::string_view customerId) override {
        const auto found = Hands.find(std::string(customerId));
        return found != Hands.end() ? found->second : nullptr;
    }
    // Neither map owns what it points to. A missing id and an entry holding null look the same to
    // the caller: both give null.
    std::map<std::string, Engine::Component*> Bags;
    std::map<std::string, Engine::Transform*> Hands;
};

// Feeds a customer replica and a station replica with commits in revision order.
struct ReplicaFeed {
    std::shared_ptr<CustomerEntityReplica> Customers = std::make_shared<CustomerEntityReplica>();
    std::shared_ptr<CheckoutStationReplica> Stations = CheckoutStationReplica::Create();
    // The last customer revision handed out. Commits and snapshots draw from this one counter, so
    // mixing them keeps the numbers rising without gaps; the first one sent is 1.
    std::uint32_t CustomerRevision = 0;

    void Apply(Shared::CustomerEntityChangeKind kind, std::optional<Shared::CustomerEntityStateDto> customer) {
        Customers->Apply(Shared::CustomerJson::Write(
            Shared::CustomerEntityCommitDto{std::nullopt, ++CustomerRevision, kind, std::move(customer)}));
    }
    void Enter(const Shared::CustomerEntityStateDto& state) { Apply(Shared::CustomerEntityChangeKind::Entered, state); }
    void Update(const Shared::CustomerEntityStateDto& state) { Apply(Shared::CustomerEntityChangeKind::Updated, state); }
    void Depart(const Shared::CustomerEntityStateDto& state) { Apply(Shared::CustomerEntityChangeKind::Departed, state); }
    // A snapshot holding exactly these customers.
    void Snapshot(const std::vector<Shared::CustomerEntityStateDto>& active) {
        Shared::CustomerEntitySnapshotDto snapshot;
        // The snapshot takes the next revision itself, so a commit that follows it is numbered one
        // higher.
        snapshot.StateRevision = ++CustomerRevision;
        for (const auto& state : active) {
            snapshot.ActiveCustomers.push_back(state);
        }
        auto stage = Customers->Stage(Shared::CustomerJson::Write(snapshot));
        stage->Commit();
    }
    void SetOwner(std::string station, std::string owner, std::string lease) {
        // Starts from the replica's present state, so fields not set below keep their values. The
        // revision comes from the station replica, not from a counter kept here as for customers.
        auto state = Stations->Capture(station);
        state.Removed = false;
        state.Revision = Stations->Revision() + 1;
        state.OwnerPlayerId = std::move(owner);
        state.LeaseId = std::move(lease);
        Stations->Apply(Shared::CheckoutJson::Write(state));
    }
};

inline std::string CustomerId(std::uint64_t seed, std::int32_t planIndex) {
    // Sixteen hex digits and the terminating zero. Seed 0x100 with plan index 0 gives
    // "customer-0000000000000100-0".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(seed));
    return "customer-" + std::string(text) + "-" + std::to_string(planIndex);
}

// A customer waiting at the station with one unscanned item per product on slots 0, 1, ... (350 cents each).
inline Shared::CustomerEntityStateDto WaitingCustomer(std::int32_t planIndex, std::int32_t queueIndex,
                                                      Shared::CustomerCheckoutStage stage,
                                                      const std::vector<std::string>& products,
                                                      std::string station = "checkout.initial") {
    Shared::CustomerEntityStateDto state;
    // The plan index goes into both the seed and the suffix, so customers with different indexes
    // have different ids: index 3 gives "customer-0000000000000103-3".
    state.EntityId = CustomerId(0x100u + static_cast<std::uint64_t>(planIndex), planIndex);
    state.PlanIndex = planIndex;
    state.VisualSeed = 7;
    state.WalkSpeedMillimetersPerSecond = 1200;
    state.Phase = Shared::CustomerActivityPhase::WaitingForCheckout;
    state.CheckoutStage = stage;
    state.CheckoutStationId = std::move(station);
    state.QueueIndex = queueIndex;
    for (std::size_t i = 0; i < products.size(); ++i) {
        Shared::CheckoutItemDto item;
        // Item id, slot and position in `products` are the same number, so Scan(state, 2) takes
        // the third product, and a product listed twice gives two separate items.
        item.ItemId = static_cast<std::int32_t>(i);
        item.ProductId = products[i];
        item.PriceCents = 350;
        item.CostCents = 150;
        item.SlotIndex = static_cast<std::int32_t>(i);
        state.Items.push_back(item);
    }
    // The total covers every item from the start and Scan leaves it alone: eight products cost
    // 2800 cents whether scanned or not.
    state.TotalPriceCents = 350 * static_cast<std::int32_t>(products.size());
    return state;
}

// Marks an item scanned (off the counter).
inline void Scan(Shared::CustomerEntityStateDto& state, std::int32_t itemId) {
    for (auto& item : state.Items) {
        if (item.ItemId == itemId) {
            item.Scanned = true;
            // A scanned item gives up its slot but stays in Items with its price. An id that
            // matches no item changes nothing.
            item.SlotIndex = -1;
        }
    }
}

inline std::shared_ptr<const Engine::ObjectTemplate> BoxModel(const std::string& name, Engine::Vec3 size) {
    // The size is captured by value because the lambda runs at each instantiation, long after this
    // function has returned.
    return std::make_shared<Engine::ObjectTemplate>(name, [size](Engine::SceneObject& root) {
        root.AddComponent<Engine::MeshRenderer>().SetSharedMesh(Engine::Mesh::Box(size));
    });
}

// Every product of the default table with a 0.1 × 0.2 × 0.1 m box model, but those listed in `withoutModel`.
inline std::shared_ptr<Inventory::Shared::ProductCatalog> BoxProductCatalog(
    const std::vector<std::string>& withoutModel = {}) {
    const std::string text = DataTables::Testing::DefaultText("products");
    auto catalog = std::make_shared<Inventory::Shared::ProductCatalog>();
    catalog->BindJson(DataTables::MakeTableText("products.json", text));
    std::vector<std::shared_ptr<Inventory::Shared::ProductDefinition>> bindings;
    for (const auto& id : Inventory::Shared::Testing::ProductIdsOf(text)) {
        auto binding = std::make_shared<Inventory::Shared::ProductDefinition>(id);
        // A product listed in `withoutModel` still gets its binding, only with no display model,
        // so a test can tell a missing model from an unknown product.
        if (std::find(withoutModel.begin(), withoutModel.end(), id) == withoutModel.end()) {
            binding->SetUnitDisplayModel(BoxModel(id, Engine::Vec3(0.1f, 0.2f, 0.1f)));
        }
        bindings.push_back(std::move(binding));
    }
    catalog->SetBindings(std::move(bindings));
    return catalog;
}

// The counter template in a started engine, bound to hand-fed replicas.
class CounterSceneTest : public Engine::Testing::EngineTest {
protected:
    static constexpr const char* Cola = "product.cola";
    static constexpr const char* Water = "product.water";

    void SetUp() override {
        EngineTest::SetUp();
        station = &_engine.Instantiate(*CheckoutStationTemplate::Create(), _engine.Scenes().ActiveScene());
        presentation = station->GetComponent<CheckoutWorldPresentation>();
        controller = station->GetComponent<CheckoutStationTestController>();
        authoring = station->GetComponent<CheckoutStationAuthoring>();
        ASSERT_NE(presentation, nullptr);
        ASSERT_NE(controller, nullptr);
    }
    // SetUp does not call this. It passes whatever `products` holds at that moment, so a test that
    // wants another catalog must replace it before binding.
    void Bind() { presentation->Bind(feed.Customers, feed.Stations, &views, products, controller, nullptr); }
    void Step(int frames = 1, double delta = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) {
            // The engine's frame comes first, then the presentation is ticked by hand with the
            // same delta, so it works on the scene as that frame left it. Sixty default steps make
            // one second.
            _engine.Step(delta);
            presentation->Tick(static_cast<float>(delta));
        }
    }
    FakeBag& AddBag(const std::string& customerId) {
        auto& object = _engine.CreateObject("Bag " + customerId);
        // The same coordinates as the template's BagParkPoint; keep the two in step.
        object.GetTransform().SetPosition(Engine::Vec3(0.62f, CheckoutStationTemplate::CounterHeight, -0.1f));
        auto& bag = object.AddComponent<FakeBag>();
        // A second bag for the same customer replaces the entry, while the first bag's object
        // stays in the scene.
        views.Bags[customerId] = &bag;
        return bag;
    }
    // Looks at the message text alone and not at a level; an entry counts once however often the
    // text occurs in it.
    int ErrorsContaining(std::string_view text) const {
        int count = 0;
        for (const auto& entry : _logSink->Entries()) {
            count += entry.Message.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // These four point into the scene and are owned by it; they are set in SetUp and must not be
    // deleted here.
    Engine::SceneObject* station = nullptr;
    CheckoutWorldPresentation* presentation = nullptr;
    CheckoutStationTestController* controller = nullptr;
    CheckoutStationAuthoring* authoring = nullptr;
    ReplicaFeed feed;
    FakeCustomerViews views;
    std::shared_ptr<Inventory::Shared::ProductCatalog> products = BoxProductCatalog();
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client::Testing

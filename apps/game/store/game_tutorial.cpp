/*
 * Picks the one thing the current guidance is about, a scene object or a UI element, and outlines
 * it. Tick runs Choose, which clears both targets and fills at most one of them from the boss
 * phone, the business board, the door panel or the tutorial step, in that order of priority. Draw
 * then reads the targets to place the ring and feed the highlight. Targets are looked up afresh
 * from the replicas and the scene on every Tick, so nobody has to report that a box moved or a
 * page closed. The highlight is made when a target first needs it and dropped once there is none.
 */
#include "store/game_tutorial.hpp"

#include <cstdio>
#include <exception>

#include "engine/core/transform.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"
#include "features/progression/board/business_growth_board.hpp"
#include "features/progression/ui/business_growth_page.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "engine/ui/rect_transform.hpp"
#include "presentation/ui/widgets/notice_pulse_ring.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "tablet/game_tablet.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Inventory::Shared::ProductBoxStateDto;
using Features::Inventory::Shared::ShelfFixtureStateDto;
using Features::Inventory::Shared::ShelfLaneStateDto;
using Features::Tutorial::Shared::TutorialMilestone;
using Features::Tutorial::Shared::TutorialStep;

// Serves twice in PricingGun: it is compared with a carryable's ContentId and passed to FindHook
// as the key of the hook.
constexpr const char* PricingGunId = "tool.pricing_gun";

// Null goes in and comes out unchanged, so callers can wrap a lookup that may have found nothing.
Engine::RectTransform* RectOf(const Engine::Component* component) {
    return component != nullptr ? component->Object().GetComponent<Engine::RectTransform>() : nullptr;
}

// A box counts as loose when no player, employee or drone holds it and it occupies no storage
// slot; one filled id is enough to rule it out.
bool Loose(const ProductBoxStateDto& box) {
    return box.HeldByPlayerId.empty() && box.HeldByEmployeeId.empty() && box.HeldByDroneId.empty() &&
           box.BoxStorageSlotId.empty();
}

}  // namespace

GameTutorial::GameTutorial(Engine::EngineInstance& engine, Sources sources)
    : _engine(engine), _sources(std::move(sources)) {}

// The ring is a child of a UI element this class does not own, so without the explicit Destroy it
// would stay on that element after the tutorial is gone.
GameTutorial::~GameTutorial() {
    if (_highlight) {
        _highlight->Dispose();
    }
    if (auto* ring = _ring.Get()) {
        ring->Destroy();
    }
}

// Draw shows what Choose has just stored; in the other order the outline would lag one Tick behind
// the guidance.
void GameTutorial::Tick() {
    Choose();
    Draw();
}

// An unset source and a source that has no answer both end at the origin, so a nearest search
// still returns a candidate when the player has no position.
Engine::Vec3 GameTutorial::From() const {
    const auto position = _sources.Position ? _sources.Position() : std::nullopt;
    return position.value_or(Engine::Vec3(0.0F));
}

// One step of a running minimum: callers start with null and feed in candidates one by one. A
// missing or inactive candidate leaves the best so far untouched, so callers can pass lookup
// results without checking them.
Engine::SceneObject* GameTutorial::Nearer(Engine::SceneObject* best, Engine::SceneObject* candidate) const {
    if (candidate == nullptr || !candidate->ActiveInHierarchy()) {
        return best;
    }
    if (best == nullptr) {
        return candidate;
    }
    const Engine::Vec3 from = From();
    // Squared distances sort the same way as real ones, so no root is taken: a candidate 5 away
    // gives 25 and beats a best 6 away with 36.
    const auto distance = [&](Engine::SceneObject* object) {
        const Engine::Vec3 apart = object->GetTransform().Position() - from;
        return apart.x * apart.x + apart.y * apart.y + apart.z * apart.z;
    };
    // Ties keep the earlier one.
    return distance(candidate) < distance(best) ? candidate : best;
}

// The predicate judges the mirrored stock data, and a lane it accepts is then turned into a scene
// object through its shelf and lane ids. Null means no mirror, no accepted lane or no active
// object for one.
Engine::SceneObject* GameTutorial::NearestLane(
    const std::function<bool(const ShelfFixtureStateDto&, const ShelfLaneStateDto&)>& accepts) const {
    // The conditional yields a temporary, and binding it to a const reference keeps it alive until
    // the function returns.
    const auto& mirror = _sources.Store->Inventory() ? _sources.Store->Inventory()->Replica() : nullptr;
    if (!mirror) {
        return nullptr;
    }
    Engine::SceneObject* best = nullptr;
    for (const auto& shelf : mirror->Capture().Shelves) {
        auto* fixture = _sources.Scene->FindShelf(shelf.ShelfEntityId);
        // The replica may list a shelf that has no fixture in the scene; such a shelf cannot be
        // pointed at and is passed over.
        if (fixture == nullptr) {
            continue;
        }
        for (const auto& lane : shelf.Lanes) {
            if (!accepts(shelf, lane)) {
                continue;
            }
            for (auto* entity :
                 fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLaneEntity>(false)) {
                if (entity->LaneId() == lane.LaneId) {
                    best = Nearer(best, &entity->Object());
                }
            }
        }
    }
    return best;
}

// The flag picks one of two separate sets: with true a box holding 3 units matches and an empty
// one does not, with false it is the other way round.
Engine::SceneObject* GameTutorial::NearestLooseBox(bool withUnits) const {
    const auto& mirror = _sources.Store->Inventory() ? _sources.Store->Inventory()->Replica() : nullptr;
    auto* interaction = _sources.Interaction ? _sources.Interaction() : nullptr;
    // The interaction is what turns a box id into a scene object, so without it there is no answer
    // even when the mirror knows the boxes.
    if (!mirror || interaction == nullptr) {
        return nullptr;
    }
    Engine::SceneObject* best = nullptr;
    for (const auto& box : mirror->Capture().Boxes) {
        if (Loose(box) && (box.RemainingQuantity > 0) == withUnits) {
            best = Nearer(best, interaction->FindTarget(box.BoxEntityId));
        }
    }
    return best;
}

Engine::SceneObject* GameTutorial::PricingGun() const {
    const auto& mirror = _sources.Store->Inventory() ? _sources.Store->Inventory()->Replica() : nullptr;
    auto* interaction = _sources.Interaction ? _sources.Interaction() : nullptr;
    if (!mirror || interaction == nullptr) {
        return nullptr;
    }
    Engine::SceneObject* best = nullptr;
    for (const auto& tool : mirror->Capture().WorldCarryables) {
        // A gun in a player's hands is skipped, which leaves the hook as the fallback below.
        if (tool.ContentId == PricingGunId && tool.HeldByPlayerId.empty()) {
            best = Nearer(best, interaction->FindTarget(tool.EntityId));
        }
    }
    // A gun on its hook is taken from the hook.
    return best != nullptr ? best : interaction->FindHook(PricingGunId);
}

Engine::RectTransform* GameTutorial::TabletGuidance(const Tablet::ManagementPanelView& tablet, bool build) {
    if (tablet.IsDesktopVisible()) {
        return build ? RectOf(tablet.ActionGuidanceTarget(GameTablet::ConstructionAction))
                     : RectOf(tablet.PageGuidanceTarget<Features::Orders::Client::UI::OrdersManagementPageView>());
    }
    // Construction is an action app without a page, so off the desktop there is nothing to point
    // at for building.
    if (build) {
        return nullptr;
    }
    // The search also covers hidden pages; the active check on the result decides whether the
    // orders page is the one being shown.
    const auto* orders =
        tablet.Object().GetComponentInChildren<Features::Orders::Client::UI::OrdersManagementPageView>(true);
    return orders != nullptr && orders->Object().ActiveInHierarchy() ? orders->GuidanceTarget() : nullptr;
}

// An open tablet has the last word: when it offers nothing, null is returned, and the HUD button
// is not used as a substitute.
Engine::RectTransform* GameTutorial::ManagementGuidance(bool build) const {
    if (auto* tablet = _sources.OpenTablet ? _sources.OpenTablet() : nullptr) {
        return TabletGuidance(*tablet, build);
    }
    return _sources.ManagementButton ? _sources.ManagementButton() : nullptr;
}

Engine::RectTransform* GameTutorial::TreeGuidance(const Ui::InGameUiRoot* root,
                                                  const Tablet::ManagementPanelView* tablet) {
    Features::BusinessGrowth::Client::BusinessGrowthPanelView* panel = nullptr;
    // The order of the conditions matters: TryGet fills the panel pointer that the later calls
    // use.
    if (root != nullptr && root->TryGet(panel) && panel->IsOpen() && panel->Tree() != nullptr) {
        // Once the board's panel is open with a tree, its answer is final, even a null one, and
        // the tablet's page is not asked.
        return panel->Tree()->GuidanceTarget();
    }
    using Features::BusinessGrowth::Client::BusinessGrowthPage;
    const auto* page = tablet != nullptr ? tablet->Object().GetComponentInChildren<BusinessGrowthPage>(true) : nullptr;
    return page != nullptr && page->Object().ActiveInHierarchy() ? page->GuidanceTarget() : nullptr;
}

void GameTutorial::ChooseBoard() {
    auto* tablet = _sources.OpenTablet ? _sources.OpenTablet() : nullptr;
    _ui = TreeGuidance(_sources.Scene->UiRoot, tablet);
    if (_ui.Get() != nullptr || tablet != nullptr) {
        return;  // the board stands behind the tablet
    }
    // Takes the first active board in the engine's order; unlike boxes and lanes, boards are not
    // compared by distance.
    for (auto* board : _engine.FindComponents<Features::BusinessGrowth::Client::BusinessGrowthBoard>()) {
        if (board->Object().ActiveInHierarchy()) {
            _world = &board->Object();
            return;
        }
    }
}

void GameTutorial::Choose() {
    // Both targets are cleared before anything else, so each early return below leaves no target
    // of an earlier frame behind.
    _world = nullptr;
    _ui = nullptr;
    auto& tutorial = _sources.Store->Tutorial();
    auto& scene = *_sources.Scene;
    if (tutorial.PointsAtBossPhone()) {
        // A call to answer comes before every step: the phone in the utility room.
        auto* phone = _sources.Store->BossPhone().Device();
        // Returns even when there is no phone object, so a waiting call still holds back the
        // targets of the later cases.
        _world = phone != nullptr ? &phone->Object() : nullptr;
        return;
    }
    if (tutorial.PointsAtBusinessBoard()) {
        ChooseBoard();
        return;
    }
    // Asked before the tutorial replica is looked at, so the door panel can be highlighted without
    // a ready replica or a hint.
    if (tutorial.HighlightsDoorPanel()) {
        _world = scene.DoorPanelObject;
        return;
    }
    const auto& replica = tutorial.Replica();
    if (tutorial.Hint().empty() || !replica || !replica->IsReady()) {
        return;
    }
    const auto& mirror = _sources.Store->Inventory() ? _sources.Store->Inventory()->Replica() : nullptr;
    // What the local player holds: a box (with or without units) or something else.
    std::optional<ProductBoxStateDto> held;
    bool holding = false;
    if (mirror) {
        const auto carry = mirror->GetCarry(_sources.LocalPlayerId);
        holding = !carry.HeldEntityId.empty();
        ProductBoxStateDto box;
        // Fails when the held thing is not a known box. Held then stays empty, and the steps below
        // treat a player carrying a tool like one with free hands.
        if (holding && mirror->TryGetBox(carry.HeldEntityId, box)) {
            held = box;
        }
    }
    // A lane the held box's units go on: its own product's lane with room, or an unlabelled one of its storage.
    const auto takesHeld = [&](const ShelfFixtureStateDto& shelf, const ShelfLaneStateDto& lane) {
        // For a lane of the same product, 11 of 12 units passes and 12 of 12 does not. An
        // unlabelled lane has to match the box's storage type instead. The leading test of held
        // guards the dereferences.
        return held && ((lane.ProductId == held->ProductId && lane.Quantity < lane.Capacity) ||
                        (lane.ProductId.empty() && shelf.StorageType == held->StorageType));
    };
    switch (replica->Step()) {
        case TutorialStep::Build:
        case TutorialStep::Order:
            _ui = ManagementGuidance(replica->Step() == TutorialStep::Build);
            break;
        case TutorialStep::Stock:
            // An empty box in hand counts as nothing to stock, so the guidance goes on to the
            // nearest loose box that has units.
            _world = held && held->RemainingQuantity > 0 ? NearestLane(takesHeld) : NearestLooseBox(true);
            break;
        case TutorialStep::DisposeBox:
            // Three cases: an empty box in hand goes to the bin, a box with units is first led to
            // a lane that takes them, and without a box in hand the nearest empty loose one is the
            // target.
            if (held && held->RemainingQuantity == 0) {
                _world = scene.TrashBin != nullptr ? &scene.TrashBin->Object() : nullptr;
            } else if (held) {
                _world = NearestLane(takesHeld);
            } else {
                _world = NearestLooseBox(false);
            }
            break;
        case TutorialStep::PickUpGun:
            _world = PricingGun();
            break;
        case TutorialStep::Price: {
            const auto& economy = _sources.Store->Economy() ? _sources.Store->Economy()->Replica() : nullptr;
            _world = NearestLane([&](const ShelfFixtureStateDto&, const ShelfLaneStateDto& lane) {
                if (lane.Quantity < 1 || lane.ProductId.empty()) {
                    return false;
                }
                const auto price = economy ? economy->TryGetProductPrice(lane.ProductId) : std::nullopt;
                // A price counts as not yet set while it is absent or still at revision 0. Without
                // an economy replica there is no price to find, so every stocked, labelled lane
                // qualifies.
                return !price || price->Revision == 0;
            });
            break;
        }
        case TutorialStep::Open:
            _world = scene.DoorPanelObject;
            break;
        case TutorialStep::WaitForCustomer:
        case TutorialStep::Checkout:
            _world = scene.Counter;
            break;
        case TutorialStep::Complete:
            break;
    }
}

void GameTutorial::PlaceRing(Engine::RectTransform* target) {
    auto* ring = _ring.Get();
    // A ring already under the right element is kept, so the pulse runs on across frames; a
    // changed or missing target destroys it first, which keeps the count at one ring at most.
    if (ring != nullptr && (target == nullptr || ring->GetTransform().Parent() != &target->GetTransform())) {
        ring->Destroy();
        _ring = {};
        ring = nullptr;
    }
    if (target == nullptr || ring != nullptr) {
        return;
    }
    auto& object = target->Object().CreateChild("NoticeRing");
    object.AddComponent<Engine::RectTransform>().Stretch();
    auto& pulse = object.AddComponent<Ui::NoticePulseRing>();
    pulse.SetColor(Engine::Vec4(1.0F, 0.82F, 0.3F, 1.0F));
    // The ring covers the element it marks, so it must not catch the clicks meant for that
    // element.
    pulse.SetRaycastTarget(false);
    _ring = &object;
}

void GameTutorial::Draw() {
    // Blocked input hides just the world target; a UI target keeps its ring and outline, as it may
    // lie on the very page that blocks the input. An unset source counts as not blocked.
    const bool blocked = _sources.InputBlocked && _sources.InputBlocked();
    auto* world = blocked ? nullptr : _world.Get();
    auto* ui = _ui.Get();
    // Placed ahead of the shader checks, so the ring appears even where no outline can be drawn.
    PlaceRing(ui);
    if (world == nullptr && ui == nullptr) {
        if (_highlight) {
            _highlight->Dispose();
            _highlight.reset();
        }
        return;
    }
    // Once _noShaders is set, here or after a failed construction, neither the component search
    // nor the construction is tried again.
    if (!_highlight && !_noShaders) {
        const Engine::ShaderLibrary* shaders = nullptr;
        for (auto* candidate : _engine.FindComponents<Features::Interaction::HighlightWorld>()) {
            // Keeps the first library found; later candidates are not asked once there is one.
            shaders = shaders != nullptr ? shaders : candidate->Shaders();
        }
        if (shaders == nullptr) {
            _noShaders = true;
            return;
        }
        try {
            _highlight = std::make_unique<Features::Tutorial::Client::TutorialHighlight>(*shaders, _engine.Tweens());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "pellowick-game: the tutorial highlight is not drawn: %s\n", error.what());
            _noShaders = true;
            return;
        }
    }
    if (!_highlight) {
        return;
    }
    if (ui != nullptr) {
        _highlight->SetUi(ui);
    } else {
        _highlight->SetWorld(world);
    }
    _highlight->Render(_sources.Camera ? _sources.Camera() : nullptr);
}

}  // namespace Quorvane::Pellowick::Apps::Game

// The input pilot's customers plan over a store chosen in the lobby: after the boss's calls the day is opened with
// nothing priced, and the player turns to the customers who come in, walking up to the nearest and keeping its
// head in view. A new store's shelves hold unpriced products and an empty lane, so the first customers complain
// (这件还没标价, 想买的商品没货了) in speech bubbles over their heads: each line a bubble shows on the screen is said
// once. While a seasonal event runs, once the looks show, the player turns to the nearest character wearing a look
// not yet seen a while: a pumpkin head (on anyone), a customer turned ghost (when the event has ghosts) and a
// passer-by wearing a pumpkin head, and says each. Done once a bubble has stayed wholly on the screen for a while
// and, during a seasonal event, each of those looks too.

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/customers/motion/client/customer_ghost_appearance.hpp"
#include "features/customers/motion/client/customer_pumpkin_head.hpp"
#include "features/customers/scene/customer_bubble_view.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "features/customers/street/client/street_population_replica.hpp"
#include "features/customers/street/client/street_population_scene_root.hpp"
#include "pilots/game_input_pilot.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Engine::Vec3;
using Features::Customers::Client::CustomerBubbleView;
using Features::Customers::Client::CustomerGhostAppearance;
using Features::Customers::Client::CustomerPumpkinHead;
using Features::StoreDay::Shared::StoreDayPhase;

// The player walks up to a character farther than this, and stops once it is this near.
constexpr float FarMetres = 5.0F;
constexpr float NearMetres = 3.5F;
// Where the player looks on a character: between its head and the bubble over it.
constexpr float LookHeight = 1.9F;
// How long a look stays wholly on the screen before the plan is done (a look is taken once it settled there); a
// passer-by's, which walks on through the view, and a ghost's longer.
constexpr double KeepSeconds = 2.5;
constexpr double PasserByKeepSeconds = 4.0;
// A ghost is looked at until it has stood still a moment between two frames: at most this long.
constexpr double GhostKeepSeconds = 6.0;
// A passer-by is looked at this far ahead of its head along its walk, and the view turns only when it drifts this
// far: it then walks through a view that stands still a while.
constexpr float PasserByLeadMetres = 0.8F;
constexpr float PasserByDriftDegrees = 20.0F;
// While the followed character's bubble or pumpkin head shows, the view turns only when it drifts this far from the
// view's middle.
constexpr float BubbleDriftDegrees = 8.0F;
// A pumpkin head counts as seen this near (in the evening light a far one is barely told from the street behind it).
constexpr float PumpkinNearMetres = 4.5F;
// The room round a pumpkin head's centre that is asked to be on the screen.
constexpr float PumpkinRadius = 0.25F;
// A ghost counts as seen this near, its whole figure (this tall, this wide either side) on the screen; the player
// looks at its middle.
constexpr float GhostNearMetres = 5.0F;
constexpr float GhostFigureHeight = 1.85F;
constexpr float GhostFigureHalfWidth = 0.35F;
constexpr float GhostAimHeight = 0.95F;

// A character the player may look at.
struct WatchedCharacter {
    std::string Id;
    Engine::SceneObject* Root = nullptr;
};

// The bubble a character shows now at full fade, or null.
CustomerBubbleView* ShownBubble(Engine::SceneObject& root) {
    for (auto* bubble : root.GetComponentsInChildren<CustomerBubbleView>(false)) {
        if (bubble->IsActiveAndEnabled() && !bubble->Text().empty() && bubble->Alpha() >= 0.95F) return bubble;
    }
    return nullptr;
}

// The visible pumpkin head a character wears, or null.
CustomerPumpkinHead* WornPumpkin(Engine::SceneObject& root) {
    for (auto* head : root.GetComponentsInChildren<CustomerPumpkinHead>(false)) {
        if (head->IsActiveAndEnabled() && head->IsVisible() && head->Pumpkin() != nullptr) return head;
    }
    return nullptr;
}

// The ghost look a character wears, or null.
CustomerGhostAppearance* WornGhost(Engine::SceneObject& root) {
    auto* ghost = root.GetComponent<CustomerGhostAppearance>();
    return ghost != nullptr && ghost->IsActiveAndEnabled() && ghost->Template() != nullptr ? ghost : nullptr;
}

// The corners of a figure standing at `foot`.
std::vector<Vec3> FigureCorners(Vec3 foot) {
    std::vector<Vec3> corners;
    for (int corner = 0; corner < 8; ++corner) {
        corners.push_back(foot + Vec3((corner & 1) != 0 ? GhostFigureHalfWidth : -GhostFigureHalfWidth,
                                      (corner & 2) != 0 ? GhostFigureHeight : 0.0F,
                                      (corner & 4) != 0 ? GhostFigureHalfWidth : -GhostFigureHalfWidth));
    }
    return corners;
}

// Every point lies in front of the main camera and inside the screen.
bool WhollyOnScreen(Engine::EngineInstance& engine, const Engine::Desktop::DesktopBackend& backend,
              const std::vector<Vec3>& points) {
    Engine::Camera* camera = Engine::FindMainCamera(engine);
    if (camera == nullptr) return false;
    const auto width = static_cast<float>(backend.Width());
    const auto height = static_cast<float>(backend.Height());
    for (const Vec3 point : points) {
        const auto screen = camera->WorldToScreenPoint(point, width, height);
        if (!screen || screen->z <= 0.0F || screen->x < 0.0F || screen->y < 0.0F || screen->x >= width ||
            screen->y >= height) {
            return false;
        }
    }
    return true;
}

std::vector<Vec3> BubbleCorners(CustomerBubbleView& bubble) {
    auto* rect = bubble.Object().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) return {};
    const auto corners = rect->WorldCorners();
    return {corners.begin(), corners.end()};
}

std::vector<Vec3> PointsRound(Vec3 centre, float radius) {
    return {centre + Vec3(radius, radius, 0.0F), centre - Vec3(radius, radius, 0.0F),
            centre + Vec3(0.0F, radius, radius), centre - Vec3(0.0F, radius, radius)};
}

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::CustomersSteps() {
    struct Watch {
        std::set<std::string> Said;      // the bubble lines said so far
        std::set<std::string> Pumpkins;  // the characters seen wearing a pumpkin head
        std::set<std::string> Ghosts;    // and the customers seen as ghosts
        std::string Followed;         // the character looked at
        double BubbleSince = -1.0;    // since when a bubble has been wholly on the screen
        double PumpkinSince = -1.0;   // and a pumpkin head
        double GhostSince = -1.0;     // a ghost
        double PasserBySince = -1.0;  // a passer-by's pumpkin head
        bool BubbleKept = false;      // one was, for KeepSeconds
        bool PumpkinKept = false;
        bool GhostKept = false;
        bool PasserByKept = false;
        std::string Seen;             // what was seen, said at the end
    };
    auto watch = std::make_shared<Watch>();
    const auto watchTheCustomers = [this, watch] {
        auto* customers = _store.Scene().Customers;
        const auto* device = _store.Device();
        if (customers == nullptr || device == nullptr || device->Store() == nullptr) return Status::Running;
        const bool seasonal = !customers->Seasonal().Run().empty();
        // Ghosts are looked for when the event has some and the store a ghost look.
        const auto& profile = customers->Configuration().SeasonalProfile;
        const bool ghostly = seasonal && customers->Seasonal().GhostPercent() > 0 && profile != nullptr &&
                             profile->GhostMaterial != nullptr;
        // The characters in the scene: the store's customers, and during a seasonal event the passers-by too.
        std::vector<WatchedCharacter> characters;
        for (const auto& customer : device->Store()->CustomerReplica()->Capture().ActiveCustomers) {
            Engine::SceneObject* root = nullptr;
            Engine::Animation::Animator* animator = nullptr;
            if (customers->TryGetCharacter(customer.EntityId, root, animator) && root != nullptr) {
                characters.push_back({customer.EntityId, root});
            }
        }
        const auto& services = device->Store()->Services();
        if (seasonal && services.StreetScene != nullptr && services.StreetReplica != nullptr) {
            for (const auto& walker : services.StreetReplica->Capture()) {
                Engine::SceneObject* root = nullptr;
                if (services.StreetScene->TryGetCharacter(walker.Id, root) && root != nullptr) {
                    characters.push_back({walker.Id, root});
                }
            }
        }
        // What shows wholly on the screen now: each new bubble line is said; a bubble and a pumpkin head count once
        // one of each has stayed there a while.
        bool bubbleShown = false;
        bool pumpkinShown = false;
        bool ghostShown = false;
        bool passerByShown = false;
        for (const auto& character : characters) {
            if (auto* bubble = ShownBubble(*character.Root);
                bubble != nullptr && WhollyOnScreen(_engine, _backend, BubbleCorners(*bubble))) {
                bubbleShown = true;
                if (watch->Said.insert(bubble->Text()).second) {
                    Say("a customer says \"" + bubble->Text() + "\" (" + character.Id + ")");
                    watch->Seen += "bubble \"" + bubble->Text() + "\"; ";
                }
            }
            if (auto* head = WornPumpkin(*character.Root);
                head != nullptr && glm::length(head->Pumpkin()->GetTransform().Position() - PlayerPosition()) <=
                                       PumpkinNearMetres &&
                WhollyOnScreen(_engine, _backend, PointsRound(head->Pumpkin()->GetTransform().Position(), PumpkinRadius))) {
                pumpkinShown = true;
                passerByShown = passerByShown || !character.Id.starts_with("customer");
                if (watch->Pumpkins.insert(character.Id).second) Say("a pumpkin head on " + character.Id);
            }
            if (const Vec3 foot = character.Root->GetTransform().Position();
                character.Id.starts_with("customer") && WornGhost(*character.Root) != nullptr &&
                glm::length(foot - PlayerPosition()) <= GhostNearMetres &&
                WhollyOnScreen(_engine, _backend, FigureCorners(foot))) {
                ghostShown = true;
                if (watch->Ghosts.insert(character.Id).second) Say("a ghost: " + character.Id);
            }
        }
        const auto keep = [this](bool shown, double& since, bool& kept, double seconds = KeepSeconds) {
            since = !shown ? -1.0 : since < 0.0 ? Now() : since;
            kept = kept || (since >= 0.0 && Now() - since >= seconds);
        };
        const bool pumpkinWasKept = watch->PumpkinKept;
        const bool ghostWasKept = watch->GhostKept;
        const bool passerByWasKept = watch->PasserByKept;
        keep(bubbleShown, watch->BubbleSince, watch->BubbleKept);
        keep(pumpkinShown, watch->PumpkinSince, watch->PumpkinKept);
        keep(ghostShown, watch->GhostSince, watch->GhostKept, GhostKeepSeconds);
        keep(passerByShown, watch->PasserBySince, watch->PasserByKept, PasserByKeepSeconds);
        if (watch->PumpkinKept && !pumpkinWasKept) watch->Seen += "a pumpkin head; ";
        if (watch->GhostKept && !ghostWasKept) watch->Seen += "a ghost; ";
        if (watch->PasserByKept && !passerByWasKept) watch->Seen += "a passer-by's pumpkin head; ";
        const bool looksSeen = watch->PumpkinKept && watch->PasserByKept && (!ghostly || watch->GhostKept);
        if (watch->BubbleKept && (!seasonal || looksSeen)) {
            _input.Hold(Engine::Key::W, false);
            Say("finished: customers: " + watch->Seen);
            return Status::Done;
        }
        // The looks show while the day is open and its last customers leave; once it is over (its summary up, the
        // mouse free) the plan has seen all it can.
        if (device->Store()->Replica()->Capture().Phase == StoreDayPhase::Completed) {
            _input.Hold(Engine::Key::W, false);
            Say("the day ended before the plan saw " +
                std::string(!watch->BubbleKept                        ? "a bubble"
                            : !watch->PumpkinKept                     ? "a pumpkin head"
                            : !watch->PasserByKept                    ? "a passer-by's pumpkin head"
                                                                      : "a ghost") +
                " (seen: " + watch->Seen + ")");
            return Status::Failed;
        }
        // The character to look at: during a seasonal event, once its looks show, one wearing a look not yet seen a
        // while; otherwise a customer; the one followed while it stays wanted, else the nearest.
        const bool looksShow = seasonal && customers->Seasonal().Active() && !looksSeen;
        const auto wantsLook = [&](const WatchedCharacter& character) {
            const bool customer = character.Id.starts_with("customer");
            const bool pumpkin = WornPumpkin(*character.Root) != nullptr;
            return (pumpkin && (!watch->PumpkinKept || (!customer && !watch->PasserByKept))) ||
                   (ghostly && customer && !watch->GhostKept && WornGhost(*character.Root) != nullptr);
        };
        const Vec3 at = PlayerPosition();
        const WatchedCharacter* chosen = nullptr;
        float nearest = std::numeric_limits<float>::max();
        for (const auto& character : characters) {
            const bool wanted = looksShow ? wantsLook(character) : character.Id.starts_with("customer");
            if (!wanted) continue;
            if (character.Id == watch->Followed) {
                chosen = &character;
                break;
            }
            const float metres = glm::length(character.Root->GetTransform().Position() - at);
            if (metres < nearest) {
                nearest = metres;
                chosen = &character;
            }
        }
        if (chosen == nullptr) {
            _input.Hold(Engine::Key::W, false);
            return Status::Running;
        }
        if (chosen->Id != watch->Followed) {
            watch->Followed = chosen->Id;
            Say("looks at " + chosen->Id);
        }
        const Vec3 position = chosen->Root->GetTransform().Position();
        const float metres = glm::length(Vec3(position.x - at.x, 0.0F, position.z - at.z));
        // A pumpkin head or a ghost is walked up to until it is near (in the evening light a far head is barely told
        // from the street behind it); the player then stands still while it is taken.
        auto* head = looksShow ? WornPumpkin(*chosen->Root) : nullptr;
        const bool ghost = looksShow && head == nullptr && WornGhost(*chosen->Root) != nullptr;
        // A passer-by and a ghost may walk on: the player stands while it is near enough, so that the view stays still.
        const float standUpTo = ghost                                                   ? GhostNearMetres - 0.5F
                                : head != nullptr && !chosen->Id.starts_with("customer") ? PumpkinNearMetres
                                                                                         : NearMetres;
        if (metres > FarMetres || (metres > NearMetres && _phase == 1) ||
            (metres > standUpTo && (head != nullptr || ghost))) {
            _phase = 1;
            WalkTo(OnFloor(position));
            return Status::Running;
        }
        _phase = 0;
        _input.Hold(Engine::Key::W, false);
        // A shown bubble or pumpkin head is kept near the view's middle, the view turning as little as it can
        // (nothing else should move on the screen while it is taken); else the view follows the character's head.
        if (auto* bubble = ShownBubble(*chosen->Root); bubble != nullptr && !looksShow) {
            AimAt(bubble->GetTransform().Position(), BubbleDriftDegrees);
        } else if (head != nullptr && !chosen->Id.starts_with("customer")) {
            Vec3 ahead = chosen->Root->GetTransform().Forward();
            ahead.y = 0.0F;
            if (glm::length(ahead) > 1e-3F) ahead = glm::normalize(ahead) * PasserByLeadMetres;
            AimAt(head->Pumpkin()->GetTransform().Position() + ahead, PasserByDriftDegrees);
        } else if (head != nullptr) {
            AimAt(head->Pumpkin()->GetTransform().Position(), BubbleDriftDegrees);
        } else if (ghost) {
            AimAt(position + Vec3(0.0F, GhostAimHeight, 0.0F), PasserByDriftDegrees);  // it may walk on too
        } else {
            AimAt(position + Vec3(0.0F, LookHeight, 0.0F), 2.0F);
        }
        return Status::Running;
    };
    return {{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
            {"open-the-day", 40.0, [this] { return OpenTheDay(); }},
            {"watch-the-customers", 240.0, watchTheCustomers}};
}

}  // namespace Quorvane::Pellowick::Apps::Game

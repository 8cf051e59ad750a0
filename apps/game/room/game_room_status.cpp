/*
 * Reports in text what this window shows of its room, printing a line only when it differs from
 * the last one printed. The frame subscription made in the constructor drives it, and Line and
 * SightLine build their text afresh from the store passed in. Line covers the players, their drawn
 * figures and figures standing too close together; SightLine covers nameplates, held items and
 * shelves beyond the packaged ones. Both gather into sorted sets, so an unchanged room gives
 * identical text whatever order its state was read in.
 */
#include "room/game_room_status.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "engine/render/renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text_label.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/social/client/room_player_replica.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Ids come out in set order, joined by commas: "b" and "a" give "a,b". An empty set gives "-", so
// the field stays visible in the line.
std::string Joined(const std::set<std::string>& ids) {
    std::string text;
    for (const auto& id : ids) {
        text += (text.empty() ? "" : ",") + id;
    }
    return text.empty() ? "-" : text;
}

// A body with something drawn: active, with at least one active and enabled renderer below it.
bool Drawn(const Features::Player::Client::RemotePlayerPresenter& body) {
    if (!body.Object().ActiveInHierarchy()) {
        return false;
    }
    // Having a body object is not enough: with no renderers, or with all of them disabled, any_of
    // is false and the figure counts as not drawn.
    const auto renderers = body.Object().GetComponentsInChildren<Engine::Renderer>(false);
    return std::any_of(renderers.begin(), renderers.end(),
                       [](const Engine::Renderer* renderer) { return renderer->IsActiveAndEnabled(); });
}

// Something drawn under `object`: an active, enabled renderer below it.
bool DrawsSomething(const Engine::SceneObject& object) {
    // Whether `object` itself is active is not tested here; both callers check ActiveInHierarchy
    // first.
    const auto renderers = object.GetComponentsInChildren<Engine::Renderer>(false);
    return std::any_of(renderers.begin(), renderers.end(),
                       [](const Engine::Renderer* renderer) { return renderer->IsActiveAndEnabled(); });
}

}  // namespace

GameRoomStatus::GameRoomStatus(Engine::EngineInstance& engine, GamePilotStore store) : _store(store) {
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] {
        // The counter advances even while the store is absent, and the modulo is tested first, so
        // the frames in between never query the store.
        if (++_frames % CheckEveryFrames != 0 || !_store.Present()) {
            return;
        }
        auto line = Line(_store);
        // Positions reach the text only as overlapping pairs, so players walking about print
        // nothing until a pair comes within the limit or parts.
        if (line != _last) {
            _last = std::move(line);
            std::printf("pellowick-game: %s\n", _last.c_str());
            std::fflush(stdout);
        }
        auto sight = SightLine(_store);
        if (sight != _lastSight) {
            _lastSight = std::move(sight);
            std::printf("pellowick-game: sees %s\n", _lastSight.c_str());
            std::fflush(stdout);
        }
    });
}

std::string GameRoomStatus::Line(const GamePilotStore& store) {
    std::set<std::string> players;
    std::set<std::string> drawn;
    std::vector<std::pair<std::string, Engine::Vec3>> standing;
    const auto* device = store.Device();
    if (device != nullptr && device->Store() != nullptr) {
        // The host is added by its fixed id and the others from the sellers list. Without a device
        // store the set stays empty and prints as "-".
        players.insert(std::string(Session::StoreRoom::StoreRoomHostPlayerId));
        for (const auto& seller : device->Store()->Social().Players()->State().Sellers) {
            players.insert(seller);
        }
    }
    if (const auto* roster = store.Players(); roster != nullptr && roster->Root().IsInitialized()) {
        const auto& root = roster->Root();
        // The local player joins the overlap check but not `drawn`, which lists remote figures
        // only.
        if (const auto* local = roster->LocalPlayer()) {
            standing.emplace_back(root.LocalPlayerId(), local->GetTransform().Position());
        }
        for (const auto& id : players) {
            Features::Player::Client::RemotePlayerPresenter* body = nullptr;
            // The order matters: TryGetRemotePlayer fills `body`, which Drawn then dereferences.
            // Figures that are not drawn are also left out of the overlap check.
            if (id != root.LocalPlayerId() && root.TryGetRemotePlayer(id, body) && Drawn(*body)) {
                drawn.insert(id);
                standing.emplace_back(id, body->GetTransform().Position());
            }
        }
    }
    std::set<std::string> overlapping;
    for (std::size_t first = 0; first < standing.size(); ++first) {
        // Starting after `first` compares each pair once and no figure with itself: three figures
        // give three comparisons.
        for (std::size_t second = first + 1; second < standing.size(); ++second) {
            const Engine::Vec3 apart = standing[first].second - standing[second].second;
            // Distance on the ground, compared as squares to avoid a root; height is ignored, so
            // one figure above another still overlaps. Offsets of 0.3 and 0.4 give 0.25, an
            // overlap only if ApartMetres is above 0.5.
            if (apart.x * apart.x + apart.z * apart.z < ApartMetres * ApartMetres) {
                // The smaller id goes first, so a pair reads the same whichever figure was listed
                // first: "b" then "a" is still "a+b".
                overlapping.insert(std::min(standing[first].first, standing[second].first) + "+" +
                                   std::max(standing[first].first, standing[second].first));
            }
        }
    }
    return "room players " + Joined(players) + "; figures drawn " + Joined(drawn) + "; overlapping " +
           Joined(overlapping);
}

std::string GameRoomStatus::SightLine(const GamePilotStore& store) {
    std::set<std::string> plates;
    std::set<std::string> carrying;
    std::set<std::string> built;
    const auto* device = store.Device();
    // Without an initialized roster and a device store, nothing is gathered and all three fields
    // print "-".
    if (const auto* roster = store.Players(); roster != nullptr && roster->Root().IsInitialized() && device != nullptr &&
                                              device->Store() != nullptr) {
        const auto& root = roster->Root();
        std::set<std::string> others{std::string(Session::StoreRoom::StoreRoomHostPlayerId)};
        for (const auto& seller : device->Store()->Social().Players()->State().Sellers) {
            others.insert(seller);
        }
        // Candidates come from several sources because someone may carry or be drawn without being
        // a seller; the set merges repeats.
        for (const auto& carry : device->Inventory()->Replica()->Capture().CarrySlots) {
            others.insert(carry.PlayerId);
        }
        // Every player whose figure the room draws, whatever rights the host gave it.
        for (const auto* body :
             root.Object().GetComponentsInChildren<Features::Player::Client::RemotePlayerPresenter>(false)) {
            if (!body->PlayerId().empty()) others.insert(body->PlayerId());
        }
        for (const auto& id : others) {
            Features::Player::Client::RemotePlayerPresenter* body = nullptr;
            // Candidates are only ids until here: the local player, and anyone without a drawn
            // remote figure, gets no plate or carrying entry.
            if (id == root.LocalPlayerId() || !root.TryGetRemotePlayer(id, body) || !Drawn(*body)) {
                continue;
            }
            // Each lookup depends on the one before, so a part missing at any depth ends in a null
            // label and the plate reads "hidden" instead of being dereferenced.
            auto* plate = body->Object().FindChild(Session::StoreRoom::StoreRoomPlayers::NameplateName);
            auto* canvas = plate != nullptr ? plate->GetComponent<Engine::Canvas>() : nullptr;
            auto* name = plate != nullptr ? plate->FindChild("Name") : nullptr;
            auto* label = name != nullptr ? name->GetComponent<Engine::TextLabel>() : nullptr;
            const bool shown = canvas != nullptr && canvas->IsActiveAndEnabled() && label != nullptr;
            // A visible plate gives its text, such as "p2=Ann"; otherwise the entry is
            // "p2=hidden", so a plate that vanishes changes the line.
            plates.insert(id + "=" + (shown ? label->Text() : std::string("hidden")));
            // The carton or tool the figure shows in its hands: its own stand-in, or the inventory's carton
            // hung at its carry socket.
            for (const char* held : {"HeldBox", "HeldTool"}) {
                if (auto* item = body->Object().FindChild(held); item != nullptr && item->ActiveInHierarchy() &&
                                                                  DrawsSomething(*item)) {
                    carrying.insert(id);
                }
            }
            if (auto* socket = body->RemoteCarrySocket(); socket != nullptr && socket->ActiveInHierarchy() &&
                                                           DrawsSomething(*socket)) {
                carrying.insert(id);
            }
        }
        // The shelves beyond the packaged ones, with their lanes' price labels.
        std::set<std::string> packaged;
        // Packaged shelf ids are collected first so that the loop below can skip those fixtures
        // and report only the additional ones.
        for (const auto& shelf : device->Content().World.Shelves) {
            packaged.insert(shelf.ShelfEntityId);
        }
        for (const auto* fixture : store.Scene().ShelfFixtures) {
            if (fixture == nullptr || packaged.contains(fixture->ShelfEntityId())) {
                continue;
            }
            const auto lanes =
                fixture->Object().GetComponentsInChildren<Features::Inventory::Client::ShelfLaneEntity>(false);
            std::size_t labelled = 0;
            for (const auto* lane : lanes) {
                // A card on the lane's front (its text follows the price: "待定价" until one is set).
                auto* label = lane->Object().FindChild("PriceLabel");
                // Counts a lane when its label exists, is active and has a canvas; the text is not
                // read, so a lane without a price counts too.
                labelled += label != nullptr && label->ActiveInHierarchy() && label->GetComponent<Engine::Canvas>() != nullptr
                                ? 1
                                : 0;
            }
            // A shelf "s7" with four lanes and three labels gives "s7(3/4 labels)", so a label
            // appearing or vanishing changes the line and prints it again.
            built.insert(fixture->ShelfEntityId() + "(" + std::to_string(labelled) + "/" +
                         std::to_string(lanes.size()) + " labels)");
        }
    }
    return "plates " + Joined(plates) + "; carrying " + Joined(carrying) + "; built shelves " + Joined(built);
}

}  // namespace Quorvane::Pellowick::Apps::Game

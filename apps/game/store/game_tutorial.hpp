#pragma once

// The shared tutorial's highlight in the window. The store's tutorial wiring chooses the guidance line every frame
// (the HUD shows it); this picks the thing that line is about and outlines it: the boss's phone while a call
// must be answered first, then (once the phone introduced it) the business tree's accept button while the tree
// shows on its board or in the tablet, else the board itself; the HUD's 经营 button while the tutorial asks for
// building or ordering, or with the tablet open its construction app (building) or orders app (ordering) on the
// desktop and the orders page's own target on that page; the nearest loose box or the lane that takes the held
// one while stocking, the pricing gun, a lane of an unpriced product, the door panel (also as a later day's opening reminder), the
// counter while a customer is due, and the bin or an empty box while a box waits to be thrown away. Nothing is
// outlined while the tutorial has nothing to say. The outline is the tutorial highlight (amber, seen through walls)
// when the window's highlight shaders are there; without them (no display) only the target is chosen. Main thread
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/progression/guidance/ui/tutorial_highlight.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameTutorial {
public:
    struct Sources {
        Session::StoreDay::StoreDayRuntimeSession* Store = nullptr;  // required
        Session::StoreScene::StoreScene* Scene = nullptr;            // required
        // The local player's interaction (the boxes' and tools' scene objects); may be null.
        std::function<Session::StoreRoom::StoreRoomInteraction*()> Interaction;
        std::string LocalPlayerId;
        // Where the local player stands, for the nearest of several; none: the world's origin.
        std::function<std::optional<Engine::Vec3>()> Position;
        // The HUD's management button while it may be pointed at (null while the tablet or construction is up).
        std::function<Engine::RectTransform*()> ManagementButton;
        // The local player's camera, for the outline; null: none drawn this frame.
        std::function<const Engine::Camera*()> Camera;
        // While gameplay input is blocked no world object is outlined.
        std::function<bool()> InputBlocked;
        // The management tablet while it is open, else null.
        std::function<Tablet::ManagementPanelView*()> OpenTablet;
    };

    GameTutorial(Engine::EngineInstance& engine, Sources sources);
    GameTutorial(const GameTutorial&) = delete;
    GameTutorial& operator=(const GameTutorial&) = delete;
    ~GameTutorial();

    // Once per rendered frame, after the store's features chose this frame's guidance.
    void Tick();

    // This frame's target: a world object or a UI element (at most one of them).
    Engine::SceneObject* WorldTarget() const { return _world.Get(); }
    Engine::RectTransform* UiTarget() const { return _ui.Get(); }
    // The outline drawn now (a display's highlight shaders, a target).
    bool Drawing() const { return _highlight != nullptr && (_highlight->World() != nullptr || _highlight->Frame()); }

    // What the open tablet offers for building (`build`) or ordering: on its desktop the construction app's or the
    // orders app's icon; on the orders page (ordering only) that page's own target; else nothing.
    static Engine::RectTransform* TabletGuidance(const Tablet::ManagementPanelView& tablet, bool build);
    // The business tree's accept button while the tree shows: on its board (the board panel open on `root`) or on
    // the open tablet's page; else null.
    static Engine::RectTransform* TreeGuidance(const Ui::InGameUiRoot* root,
                                               const Tablet::ManagementPanelView* tablet);

private:
    void Choose();
    // The tree's accept button while the tree shows (the board's panel, the tablet's page), else the first active
    // business board.
    void ChooseBoard();
    Engine::RectTransform* ManagementGuidance(bool build) const;
    void Draw();
    // Puts the notice ring on `target` (none: takes it away).
    void PlaceRing(Engine::RectTransform* target);
    // The nearest of the scene objects the predicate-chosen entities stand for.
    Engine::SceneObject* NearestLane(const std::function<bool(const Features::Inventory::Shared::ShelfFixtureStateDto&,
                                                              const Features::Inventory::Shared::ShelfLaneStateDto&)>&
                                         accepts) const;
    Engine::SceneObject* NearestLooseBox(bool withUnits) const;
    Engine::SceneObject* PricingGun() const;
    Engine::SceneObject* Nearer(Engine::SceneObject* best, Engine::SceneObject* candidate) const;
    Engine::Vec3 From() const;

    Engine::EngineInstance& _engine;
    Sources _sources;
    Engine::ObjectRef<Engine::SceneObject> _world;
    Engine::ObjectRef<Engine::RectTransform> _ui;
    std::unique_ptr<Features::Tutorial::Client::TutorialHighlight> _highlight;
    // The pulsing ring round the UI element the guidance points at.
    Engine::ObjectRef<Engine::SceneObject> _ring;
    bool _noShaders = false;  // no highlight shaders in this process: targets only
};

}  // namespace Quorvane::Pellowick::Apps::Game

#pragma once

// Construction mode in the game window. Enter() (the management tablet's button) or B starts it: the overhead
// camera takes over from the first-person one, the other screens hide, the catalog of buildables opens; a card
// picks a buildable and its preview copy follows the mouse on the grid, green where it may stand and red where it
// may not, E and Q (or the placement controls) turn it, Enter or 放置 sends it to the host, whose commit puts the
// building into every device's scene (a shelf with its lanes and price labels, carved into the navigation mesh).
// Escape cancels the preview, then leaves the mode. A player without the store's management right sees every
// catalog entry locked with the reason and is refused on the device. The management tablet's 扩建 app shows the
// store expansion page, which this presents over the device's replicas while the tablet shows it. While the mode is on the construction HUD (its
// 建造模式 button at the bottom right) stays on screen and takes a preview back to the catalog, and the service
// wing's roof (which the open rooms' ceilings do not lift with) hides from the overhead camera. Other builders'
// previews show as ghost copies on every device, in the mode or not. The mode refuses a purchase while the device
// is not connected or lacks the money, a shelf none of whose products is licensed, and a sale without the
// management right, each with its reason. Runs on the device's construction client runtime and the room's
// construction runtime session, which it binds to its mode scene. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/camera.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/scene/construction_frame_input.hpp"
#include "features/construction/scene/construction_mode_scene.hpp"
#include "features/construction/scene/construction_remote_ghosts.hpp"
#include "features/construction/session/construction_expansion_purchase_flow.hpp"
#include "features/construction/ui/construction_ui_coordinator.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "features/construction/ui/store_expansion_page_binding.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"
#include "features/construction/world/construction_world_presenter.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// Where a player grabs the placement preview to drag it onto `to` (inside its footprint, on the side nearer the
// bottom of the screen, so above the placement controls under it) and where the drag lets go, in screen points.
struct PreviewDrag {
    Construction::Mode::ScreenPoint From;
    Construction::Mode::ScreenPoint Release;
};
PreviewDrag PreviewDragTo(const Construction::Mode::ConstructionModeController& mode,
                          Construction::Mode::WorldPoint to);

class GameConstruction {
public:
    // Over a composed device whose scene is bound: adds the construction views to the scene's UI root, binds the
    // room's construction runtime session to this window's mode scene and ticks each rendered frame. `players`
    // (may be null: no local player yet) gives the seat, the input block, the camera override and the position;
    // `uiBusy` tells when another view keeps B and X out (the day summary, the settings panel). Everything given
    // must outlive this. The expansion page reads the store's level, licences and money as the device mirrors
    // them and buys through the device's expansion flow; the mode refuses a preview where another player stands.
    GameConstruction(Engine::EngineInstance& engine, Session::StoreScene::StoreScene& scene,
                     Session::StoreRoom::StoreRoomDevice& device, Session::StoreRoom::StoreRoomPlayers* players,
                     std::function<bool()> uiBusy = {});
    GameConstruction(const GameConstruction&) = delete;
    GameConstruction& operator=(const GameConstruction&) = delete;
    // Leaves the mode and disposes the room's construction runtime session before the mode scene goes.
    ~GameConstruction();

    // Enters construction mode (the catalog opens); nothing while it is on or another view keeps it out.
    void Enter();
    // Leaves construction mode.
    void Leave();
    bool IsActive() const;
    // The expansion page of the management tablet (null before the tablet was first opened).
    Construction::Ui::StoreExpansionPageView* ExpansionPage() const;

    // The frame step (subscribed to the engine's ApplicationPresentation slot): keys and mouse to the mode, the
    // placement controls under the preview, the catalog's locks when the right changes, the expansion page.
    void Tick(float unscaledDeltaSeconds);

    Construction::Mode::ConstructionModeController& Controller() const;
    Construction::Scene::ConstructionModeScene& ModeScene() const noexcept { return *_modeScene; }
    Construction::Ui::ConstructionUiCoordinator& Ui() const noexcept { return *_coordinator; }
    // The device's expansion purchases, which the expansion page's buy button sends.
    Construction::Session::ConstructionExpansionPurchaseFlow& Expansions() const;
    // The placed buildings no other part of the store scene draws (decorations, equipment, the begging stall), with
    // their navigation obstacles and service overlays; shelves, counters, racks and pads have their own.
    Construction::World::ConstructionWorldPresenter& World() const noexcept { return *_world; }
    // Other builders' previews in this window's scene.
    Construction::Scene::ConstructionRemoteGhosts& Ghosts() const noexcept { return *_ghosts; }
    // The construction HUD, while the mode is on (null otherwise).
    Construction::Ui::ConstructionHudView* Hud() const;
    // The overhead camera (enabled only while the mode is on).
    Engine::Camera& Camera() const noexcept { return ModeScene().ConstructionCamera(); }

    // The texts the construction screens can show, for the window's font.
    static std::vector<std::string> FontTexts();

private:
    bool Busy() const;
    bool LocalMayManage() const;
    void SetModeHooks();
    void ShowHud(bool active);

    Engine::EngineInstance& _engine;
    Session::StoreScene::StoreScene& _scene;
    Session::StoreRoom::StoreRoomDevice& _device;
    Session::StoreRoom::StoreRoomPlayers* _players;
    std::function<bool()> _uiBusy;
    Engine::ObjectRef<Engine::SceneObject> _root;  // "[Construction Runtime]": the camera and the previews
    std::unique_ptr<Construction::Scene::ConstructionModeScene> _modeScene;
    std::unique_ptr<Construction::Ui::ConstructionUiCoordinator> _coordinator;
    std::unique_ptr<Construction::Ui::StoreExpansionPageBinding> _page;
    std::unique_ptr<Construction::Scene::ConstructionRemoteGhosts> _ghosts;
    std::unique_ptr<Construction::World::ConstructionWorldPresenter> _world;
    Foundation::Subscription _previewServices;
    Foundation::Subscription _hudBuild;
    Construction::Scene::ConstructionFrameInputReader _input;
    std::optional<bool> _mayManage;  // the right the catalog's locks were drawn for
    Foundation::Subscription _frame;
    Foundation::Subscription _modeChanged;
    Foundation::Subscription _replicaChanged;
    Foundation::Subscription _secondDrone;  // the store's drone event: the catalogue's access is drawn again
    bool _refreshLocks = false;
    bool _failureReported = false;
};

}  // namespace Quorvane::Pellowick::Apps::Game

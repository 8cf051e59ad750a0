#pragma once

// The store as a window shows it over a composed device bound to its scene with the window's players: the HUD
// (with the day summary and the guidance line), the management tablet behind its 经营 button, the pricing panel the
// lanes open with the gun, construction mode and the expansion page, the tutorial's highlight, who has the mouse,
// the keys and clicks that act in the world, the prompt line, the lanes and boxes the replicas put on the scene
// and the door panel's requests (the counters' cashier mode and the interaction runtime take the scene's player
// root from the store scene's scope, GameStoreSceneBindings). Both the window's own store and the store of a room
// the lobby runs build it once the scene is bound; it ticks on the players' presentation frame and lets go of
// all of it (in order) when destroyed, before the scene or the device's runtime goes. What the local player may
// do (manage, build) follows the device's rights. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "features/customers/scene/player_feature_root_scene_player.hpp"
#include "features/interaction/world_button/interaction_prompt.hpp"
#include "features/customers/walking/scene/customer_navigation_agents.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/store_day/lighting/store_day_lighting.hpp"
#include "construction/game_construction.hpp"
#include "store/game_controls.hpp"
#include "hud/game_hud.hpp"
#include "store/game_phone_button.hpp"
#include "platform/game_pointer.hpp"
#include "store/game_pricing.hpp"
#include "tablet/game_tablet.hpp"
#include "store/game_tutorial.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The store scene a window draws in `scene`: the packaged shelves with their unit models, the employees drawn as
// our figures, its UI binding holding the store's views; the shell follows `construction` (the device's
// replica). Raises with the scene builder's errors.
std::unique_ptr<Session::StoreScene::StoreScene> BuildWindowStoreScene(
    Engine::Scene scene, const Session::StoreRoom::StoreRoomContent& content,
    std::shared_ptr<Construction::Client::ConstructionReplica> construction);

// The customers a window draws: the scene's figures walk on the store's navigation mesh toward the targets the
// replica gives them (on the host they are the customers' bodies, the customer day waiting for them to arrive; a
// guest's follow the host's motion pages), their lanes found among the scene's shelves, the local player's root
// their player. Made before the device binds the scene (with Motion()); destroyed after the device unbound it
// (the store session's UnbindScene) and before the players go: the figures let go of their agents first.
class GameStoreCustomers {
public:
    // `scene` and `players` outlive this.
    GameStoreCustomers(Session::StoreScene::StoreScene& scene, Session::StoreRoom::StoreRoomPlayers& players);
    GameStoreCustomers(const GameStoreCustomers&) = delete;
    GameStoreCustomers& operator=(const GameStoreCustomers&) = delete;
    ~GameStoreCustomers();

    // What the device binds the scene with: the scene's shopping navigation, its delivery area, its figures with
    // the local player's root and the window's players.
    Session::StoreRoom::StoreRoomMotion Motion() const;
    // The figures' walking agents (the figures' Navigation while this lives).
    const Features::Customers::Walking::CustomerNavigationAgents& Walking() const { return *_walking; }

private:
    Session::StoreScene::StoreScene& _scene;
    Session::StoreRoom::StoreRoomPlayers& _players;
    Engine::ObjectRef<Features::Customers::Client::CustomerPresentationSceneRoot> _figures;
    std::unique_ptr<Features::Customers::Walking::CustomerNavigationAgents> _walking;
    std::unique_ptr<Features::Customers::Client::PlayerFeatureRootScenePlayer> _player;
};

class GameStoreUi {
public:
    struct Sources {
        // Composed and bound to Scene with Players (BindScene); all four outlive this.
        Session::StoreRoom::StoreRoomDevice* Device = nullptr;
        Session::StoreScene::StoreScene* Scene = nullptr;
        Session::StoreRoom::StoreRoomPlayers* Players = nullptr;
        const Session::StoreRoom::StoreRoomContent* Content = nullptr;
        // The engine scene the store scene stands in (the replica's boxes are made there).
        Engine::Scene EngineScene;
        // The packaged data folder (its tables give the store levels of construction mode).
        std::filesystem::path DataDirectory;
        // The local player's id, as the device's store session knows it.
        std::string LocalPlayerId;
        // The scene's day lighting the HUD binds and renders; may be null.
        Features::StoreDay::Client::StoreDayLighting* Lighting = nullptr;
        // Captures (true) or releases the mouse; empty: nothing to capture.
        std::function<void(bool)> CaptureMouse;
    };

    // Before the device binds the scene: building follows the local player's management right, and a building
    // committed where the local player stands sets the player down beside it. Undone by the device's
    // Construction().UnbindClearance().
    static void PrepareConstruction(Session::StoreRoom::StoreRoomDevice& device, Session::StoreScene::StoreScene& scene,
                                    Session::StoreRoom::StoreRoomPlayers& players);

    // Builds it all on the scene's UI root, which the scene's scope bound already (its UI binding holds
    // GameHud::Catalogs, set by BuildWindowStoreScene). Raises when a source is missing or the root is unbound.
    GameStoreUi(Engine::EngineInstance& engine, Sources sources);
    GameStoreUi(const GameStoreUi&) = delete;
    GameStoreUi& operator=(const GameStoreUi&) = delete;
    // Construction mode first (it holds the players' camera and input), then the rest, then the door panel.
    ~GameStoreUi();

    // How long the advert process's video plays in a window's store, drawn over everything (AdvertOverlay).
    static constexpr std::int64_t AdvertMilliseconds = 5000;

    GameHud& Hud() const { return *_hud; }
    GameTablet& Tablet() const { return *_tablet; }
    GamePhoneButton& PhoneButton() const { return *_phoneButton; }
    GamePricing& Pricing() const { return *_pricing; }
    GameConstruction& Construction() const { return *_construction; }
    GameTutorial& Tutorial() const { return *_tutorial; }
    GamePointer& Pointer() const { return *_pointer; }
    // The advert over the window while the store's rewarded video plays; null without an advert process.
    Features::RewardedAds::UI::AdVideoOverlayView* AdvertOverlay() const { return _advertView.Get(); }

private:
    // One presentation frame of the players: the controls, the prompt line, the HUD, the tutorial, and the player
    // standing still while the day summary or the tablet is up.
    void Tick(float delta);
    // The interaction's prompts on the prompt line.
    void ShowPrompt();
    // X from play opens the management tablet on the store expansion page.
    void OpenExpansionPageOnKey();

    Engine::EngineInstance& _engine;
    Sources _sources;
    std::unique_ptr<GameHud> _hud;
    std::unique_ptr<GameTablet> _tablet;
    std::unique_ptr<GamePricing> _pricing;
    std::unique_ptr<GameConstruction> _construction;
    std::unique_ptr<GameTutorial> _tutorial;
    std::unique_ptr<GamePointer> _pointer;
    std::unique_ptr<GameControls> _controls;
    Engine::ObjectRef<Engine::TextLabel> _prompt;
    // The reticle's two bars, in UI units, and the cross itself (shown while the mouse is the world's).
    static constexpr float ReticleSize = 14.0F;
    static constexpr float ReticleThickness = 2.0F;
    Engine::ObjectRef<Engine::RectTransform> _reticle;
    // Writes the prompt's two lines (the target's name and the keys' actions) on the prompt's view.
    std::unique_ptr<Features::Interaction::InteractionPromptPresenter> _promptPresenter;
    // The ringing phone's world button.
    std::unique_ptr<GamePhoneButton> _phoneButton;
    // The advert process's frames over the screen while the rewarded video presents.
    Engine::ObjectRef<Features::RewardedAds::UI::AdVideoOverlayView> _advertView;
    std::unique_ptr<Features::RewardedAds::UI::AdVideoOverlay> _advert;
    Foundation::Subscription _tick;
    bool _uiBlocked = false;
};

}  // namespace Quorvane::Pellowick::Apps::Game

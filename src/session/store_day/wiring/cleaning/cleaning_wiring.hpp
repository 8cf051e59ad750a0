#pragma once

// Litter in the running store, switched by the cleaning rule row the session is given (checked at construction).
// On the host the cleaning authority over CleaningWorld (the day, the customers who may drop litter, where their
// litter lands, who may sweep, test litter in front of a player, who sees litter), section 140, the shoppers'
// hygiene penalty, and the employees' sweeps: the employee world's litter, its sweep plan and its sight line all go
// through the same authority, so players and cleaners sweep one set of litter. Ticked on every simulation step.
//
// Every device registers the cleaning replica; with the scene's last CleaningSceneSettings and PlayerFeatureRoot one
// LitterView per mirrored litter item, rebuilt when the replica's version changes, the swept sound within 10 m of
// the local player, and the local player's sweep (command 290) with its cooldown and the broom swing. A scene without
// a player root (headless, with or without the litter art) presents nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/data_tables/rows/service_rows.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/tween.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/staff/cleaning/client/cleaning_replica.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "features/staff/cleaning/view/cleaning_scene_settings.hpp"
#include "features/staff/cleaning/view/litter_view.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::VisualEffects {
class IVisualEffects;
}

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;
class CleaningWorld;

class CleaningWiring final : public IStoreDayFeatureWiring {
public:
    using Authority = Features::Cleaning::Server::CleaningAuthority;
    using Replica = Features::Cleaning::Client::CleaningReplica;

    static constexpr std::string_view SceneMissing = "Gameplay requires CleaningSceneSettings and PlayerFeatureRoot.";
    static constexpr std::string_view CleanedEffect = "cleaning.litter-cleaned";
    static constexpr std::string_view CleanedSound = "cleaning.complete";
    static constexpr float CleanedSoundVolume = 0.3f;
    static constexpr float FeedbackSquaredMetres = 100.0f;
    static constexpr float DefaultHoldSeconds = 2.0f;

    // The rule row's errors (CleaningWire::ValidateRules) for a row that is given.
    explicit CleaningWiring(StoreDayContext& session);
    ~CleaningWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Cleaning; }
    // Host: the authority (test litter only in builds with development actions), the hygiene penalty, the
    // employees' cleaning hooks and the tick.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // The authority's own errors, and "Invalid cleaning save." for a section that does not read; nothing changes.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // InvalidOperationError SceneMissing for a player root without the settings; the settings' own errors for a
    // litter kind without a view.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void Dispose() override;

    // Outfit effects (the wardrobe). Host: the player may sweep bare-handed (none: false). Local player: the same
    // (none: false) and the hold time in seconds (none: 2 s).
    std::function<bool(std::string_view playerId)> CanCleanBarehanded;
    std::function<bool()> LocalCanCleanBarehanded;
    std::function<float()> LocalHoldSeconds;

    // One rendered frame: the cooldown, the hold and swing, the views, the swept feedback and the highlights.
    void PresentCleaning(double seconds);
    // The client is ready, the local player free, no cooldown (the sweep's or the broom's attack) and the litter
    // mirrored.
    bool CanCleanLocally(std::string_view litterId) const;
    // Sends the sweep (290); false when refused locally or not queued, and then the cooldown is unchanged.
    bool RequestClean(std::string_view litterId);
    float LocalCleaningHoldSeconds() const;
    void SetCleaningHold(bool holding);
    void PlayCleaningSwing(bool loop);
    void StopCleaningSwing();

    Authority* CleaningAuthority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Replica>& CleaningReplica() const noexcept { return _replica; }
    CleaningWorld* World() const noexcept { return _world.get(); }
    const std::optional<DataTables::CleaningRuleData>& Rules() const noexcept { return _rules; }
    float Cooldown() const noexcept { return _cooldown; }
    bool Holding() const noexcept { return _holding; }
    bool Swinging() const noexcept { return _swing.IsActive(); }
    std::size_t LitterViewCount() const noexcept { return _litterViews.size(); }
    // The effect player the cleaned litter sparkles on: the scene's (its application's), found when the scene is
    // bound; another may stand in until the next bind (null: no sparkle).
    void SetCleaningEffects(VisualEffects::IVisualEffects* effects) noexcept { _cleaningEffects = effects; }

private:
    static std::optional<Features::Cleaning::Shared::CleaningSave> SavedCleaning(const StoreCheckpointState& checkpoint);
    void InstallEmployeeCleaning();
    Features::Interaction::PlayerCarrySlot* Hand() const;
    bool HoldsBroom() const;
    std::optional<Engine::Vec3> LocalPosition() const;
    void RebuildViews();
    void UnbindCleaning();

    StoreDayContext& _session;
    std::optional<DataTables::CleaningRuleData> _rules;
    std::shared_ptr<Replica> _replica;
    // Kept until the wiring is destroyed: the server's registrations refer to them.
    std::shared_ptr<CleaningWorld> _world;
    std::unique_ptr<Authority> _authority;
    Foundation::Subscription _tick;

    Engine::EngineInstance* _engine = nullptr;
    // The scene's effect player (the window's application's), or none.
    VisualEffects::IVisualEffects* _cleaningEffects = nullptr;
    Engine::ObjectRef<Features::Cleaning::View::CleaningSceneSettings> _settings;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _player;
    Engine::ObjectRef<Features::Interaction::PlayerCarrySlot> _hand;
    std::map<std::string, Engine::ObjectRef<Features::Cleaning::View::LitterView>, std::less<>> _litterViews;
    std::uint32_t _litterVersion = 0xFFFFFFFFu;
    float _cooldown = 0.0f;
    bool _holding = false;
    Engine::Sequence _swing;
    Engine::ObjectRef<Engine::SceneObject> _socket;
    Engine::Quat _rest{1.0f, 0.0f, 0.0f, 0.0f};
    Foundation::Subscription _present;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay

#pragma once

// The begging stall in the scene: its interaction ("创业摊位", sit down or stand up), the ordinary and the
// performance look, the three sign lines fitted to their boxes, and the pile of received coins with coins flying
// to it. The store-day session binds the callbacks and drives it every frame from the begging replica.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/text_label.hpp"
#include "features/events/ui/begging_seat_pose.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

class BeggingMoneyView final : public Engine::Component {
public:
    static constexpr std::int32_t CentsPerPiece = 100;
    static constexpr std::size_t MaximumFlights = 6;
    static constexpr std::size_t FlightsPerCall = 3;

    void SetSceneReferences(Engine::Transform* pileAnchor, std::shared_ptr<const Engine::ObjectTemplate> coin,
                            std::int32_t maximumPieces = 24);

    // One coin per started 100 cents, at most the maximum.
    std::int32_t PieceCount() const;
    float PileHeight() const { return static_cast<float>(PieceCount()) * 0.003f; }
    std::int64_t TotalCents() const noexcept { return _total; }
    std::int32_t VisiblePieces() const;
    std::size_t FlyingPieces() const noexcept { return _flights.size(); }

    void Synchronize(std::int64_t total);
    // A donation arrived: up to three coins fly from `origin` to the pile.
    void Receive(Engine::Vec3 origin, std::int64_t total);
    // Ends the flights, destroys the pile and forgets the total.
    void ClearPresentation();

protected:
    void OnDisable() override { StopFlights(); }
    void OnDestroy() override { ClearPresentation(); }

private:
    struct Flight {
        Engine::ObjectRef<Engine::SceneObject> Coin;
        Engine::Tween Motion;
    };
    void Refresh();
    void StopFlights();

    Engine::ObjectRef<Engine::SceneObject> _pileAnchor;  // the anchor's object
    std::shared_ptr<const Engine::ObjectTemplate> _coin;
    std::int32_t _maximumPieces = 24;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _pile;
    std::vector<std::shared_ptr<Flight>> _flights;
    std::int64_t _total = 0;
};

struct BeggingStallParts {
    Engine::Transform* OperatorAnchor = nullptr;
    Engine::Physics::Collider* InteractionCollider = nullptr;
    Engine::Transform* SeatedCamera = nullptr;
    Engine::Transform* PerformanceGround = nullptr;
    Engine::SceneObject* OrdinaryVisual = nullptr;
    Engine::SceneObject* PerformanceVisual = nullptr;
    std::vector<Engine::Transform*> PerformanceAnchors;  // moved by the offset in performance mode
    Engine::Vec3 PerformanceOffset{0.0f};
    std::vector<Engine::TextLabel*> SignLines;  // exactly three are drawn
    BeggingMoneyView* Money = nullptr;
    // Instantiated under the HUD layer while the local player sits; its root gets a BeggingSeatHud in its tree.
    std::shared_ptr<const Engine::ObjectTemplate> SeatHudTemplate;
    // The seated body's loops: praying at an ordinary stall, dancing in performance mode with its clap contact.
    std::shared_ptr<const IBeggingPoseClip> PrayingClip;
    std::shared_ptr<const IBeggingPoseClip> PerformanceClip;
    BeggingSeatPose::ClapCurve ClapContact;
};

class BeggingStallView final : public Engine::Component,
                               public Interaction::IInteractionAction,
                               public Interaction::IInteractionIconAction,
                               public Interaction::IInteractionVolume {
public:
    static constexpr std::string_view Name = "创业摊位";
    static constexpr std::string_view SitText = "摆摊";
    static constexpr std::string_view LeaveText = "收摊";
    static constexpr std::string_view PerformanceSign = "街头小丑秀\n开心就打赏\n感谢捧场！";
    // Width a line would take at a font size, in the widget's units; the renderer's measure where there is one.
    using Measure = std::function<float(std::string_view text, float fontSize)>;

    void SetParts(BeggingStallParts parts);
    const BeggingStallParts& Parts() const noexcept { return _parts; }
    void SetMeasure(Measure measure) { _measure = std::move(measure); }

    void Bind(std::function<std::optional<std::string>()> action, std::function<bool()> available,
              std::function<bool()> interact);
    void Unbind();

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(Name); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return ActionText() == LeaveText ? "exit" : "stall"; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override;

    Engine::Transform* PerformanceGround() const;
    // The performance clip in performance mode, else the praying clip (null when the stall has none).
    const std::shared_ptr<const IBeggingPoseClip>& AnimationFor(bool performance) const noexcept {
        return performance ? _parts.PerformanceClip : _parts.PrayingClip;
    }
    bool IsPerformance() const noexcept { return _performance; }
    void PresentPerformance(bool performance);
    // The default sign reads as the clown show's in performance mode; any other text is shown as it is.
    std::string DisplaySignText(std::string_view text) const;
    void PresentSign(std::string_view text);

    // A rough width: full-width characters one font size, others half.
    static float EstimateWidth(std::string_view text, float fontSize);

private:
    BeggingStallParts _parts;
    Measure _measure = EstimateWidth;
    std::function<std::optional<std::string>()> _action;
    std::function<bool()> _available;
    std::function<bool()> _interact;
    bool _performance = false;
    bool _positionsCaptured = false;
    std::vector<Engine::Vec3> _ordinaryPositions;
    std::optional<std::string> _shownSign;
    std::optional<std::array<float, 3>> _initialSizes;
};

}  // namespace Quorvane::Pellowick::Features::Begging::Client

#pragma once

// The delivery trucks in the street: one clone of the truck template per fleet truck outside Waiting, driven
// along the road polyline past the store between the replicated samples, stopping at the unloading point with a
// horn, spinning its wheels, flying off the road when an express truck knocks it away, and showing the drivers'
// speech bubbles. The same component is the single source of the road geometry (Length, StopDistance, Point,
// Direction) that the host's fleet world answers with. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "features/orders/client/delivery_truck_replica.hpp"
#include "features/orders/scene/delivery_speech_effect.hpp"
#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {

struct DeliveryTruckSceneSettings {
    // The truck model with its wheels, cloned once per visible truck (required).
    std::shared_ptr<const Engine::ObjectTemplate> Truck;
    // The truck standing in the scene, hidden while the scene is bound (required).
    Engine::SceneObject* Visual = nullptr;
    // The template's wheels as paths below its root, in a fixed order.
    std::vector<std::string> Wheels;
    // The road polyline in world space, from where trucks appear to where they leave (at least 4 points).
    std::vector<Engine::Vec3> Route;
    // The route point where trucks unload, strictly between the first and the last.
    std::int32_t StopIndex = 2;
    // A part of the template every clone hides (a path below its root), or empty.
    std::string Bubble;
    // The speech bubbles' font material (required); each bubble outlines a copy of it.
    std::shared_ptr<const Engine::Material> SpeechFont;
};

class DeliveryTruckScene final : public Engine::Component {
public:
    static constexpr std::string_view HornCue = "traffic.order-arrival";
    static constexpr float WheelRadius = 0.439f;
    static constexpr std::size_t MaximumBubbles = 24;
    static constexpr float BubbleRange = 65.0f;
    static constexpr float SpeechCooldownSeconds = 3.0f;
    static constexpr float FlyingSeconds = 3.8f;

    DeliveryTruckScene() = default;

    void SetSettings(DeliveryTruckSceneSettings settings);

    // InvalidOperationError "Delivery truck scene references missing" for a missing truck, visual or font, a
    // route of fewer than 4 points or a stop index not strictly inside it. Unbinds first, then keeps the replica,
    // the audio and the camera (any may be null; without a replica nothing is drawn).
    void Bind(std::shared_ptr<DeliveryTruckReplica> replica, Audio::IAudioPlayback* audio, Engine::Camera* camera);
    // Swaps the horn's playback while bound, keeping the trucks as drawn (null silences the horn); nothing while
    // unbound.
    void BindAudio(Audio::IAudioPlayback* audio) noexcept;
    Audio::IAudioPlayback* AudioPlayback() const noexcept { return _audio; }
    // Removes every bubble and truck view and hides the template (also when disabled).
    void Unbind();
    // One presentation frame.
    void Present(float delta, bool ready);

    // Road geometry.
    float Length() const;
    float StopDistance() const;
    float DistanceTo(std::size_t pointIndex) const;
    Engine::Vec3 Point(float distance) const;
    Engine::Vec3 Direction(float distance) const;

    // What is drawn now.
    std::size_t ViewCount() const noexcept { return _views.size(); }
    Engine::SceneObject* ViewRoot(std::int64_t truckId) const;
    float ViewDistance(std::int64_t truckId) const;
    std::int32_t ViewStyle(std::int64_t truckId) const;
    const std::vector<std::unique_ptr<DeliverySpeechEffect>>& Bubbles() const noexcept { return _bubbles; }

protected:
    void OnDisable() override { Unbind(); }
    void OnDestroy() override { Unbind(); }

private:
    struct View {
        Engine::ObjectRef<Engine::SceneObject> Root;
        std::vector<Engine::ObjectRef<Engine::SceneObject>> Wheels;
        std::vector<Engine::Quat> WheelRest;
        std::vector<Engine::Vec3> WheelAxes;
        std::uint64_t Revision = ~std::uint64_t{0};
        float Age = 0.0f;
        float Distance = 0.0f;
        float SpeechCooldown = 0.0f;
        float SegmentStart = 0.0f;
        float SegmentDuration = 0.05f;
        std::int64_t SampleClock = 0;
        bool ArrivalHornPending = false;
        Shared::DeliveryTruckPhase Phase = Shared::DeliveryTruckPhase::Idle;
        bool Seen = false;
        std::int32_t Style = 0;
        std::int32_t LastSpeech = -1;
    };

    View MakeView(const Shared::DeliveryTruckState& truck);
    void ResetViews();
    void DisposeBubbles();
    void Speak(View& view, const Shared::DeliveryTruckState& truck, float delta);
    static void Reset(View& view);

    DeliveryTruckSceneSettings _settings;
    std::shared_ptr<DeliveryTruckReplica> _replica;
    Audio::IAudioPlayback* _audio = nullptr;
    Engine::ObjectRef<Engine::Camera> _camera;
    std::vector<std::unique_ptr<DeliverySpeechEffect>> _bubbles;
    std::map<std::int64_t, View> _views;
    bool _bound = false;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene

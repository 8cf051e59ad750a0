/*
 * Draws the replicated fleet by keeping one View per truck id and moving each along the route
 * polyline. Settings come first, then Bind, then one Present per frame, which ages the bubbles,
 * takes in a new fleet revision, poses each truck, lets it speak and finally drops the views of
 * trucks that left. A View remembers the last sample it took, so frames between two samples can
 * glide or predict from it. Unbind undoes all of this and also runs before new settings are
 * stored.
 */
#include "features/orders/scene/delivery_truck_scene.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "features/orders/scene/delivery_truck_dialogue.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {
namespace {

using Shared::DeliveryTruckPhase;
using Shared::DeliveryTruckState;

constexpr float Pi = 3.14159265358979f;

}  // namespace

void DeliveryTruckScene::SetSettings(DeliveryTruckSceneSettings settings) {
    // Unbinding has to come first because it hides the Visual of the old settings. The scene stays
    // unbound afterwards until Bind is called again.
    Unbind();
    _settings = std::move(settings);
}

// ---- geometry ----------------------------------------------------------------------------------------------------

float DeliveryTruckScene::DistanceTo(std::size_t pointIndex) const {
    // Sums the segments up to the point. An index beyond the route gives the full length, and
    // index 0 or an empty route gives 0.
    float distance = 0.0f;
    const auto& route = _settings.Route;
    for (std::size_t i = 1; i <= pointIndex && i < route.size(); ++i) {
        distance += glm::length(route[i] - route[i - 1]);
    }
    return distance;
}

float DeliveryTruckScene::Length() const {
    return _settings.Route.empty() ? 0.0f : DistanceTo(_settings.Route.size() - 1);
}

float DeliveryTruckScene::StopDistance() const {
    return DistanceTo(static_cast<std::size_t>(std::max(0, _settings.StopIndex)));
}

// Walks the segments, using up the distance until it falls inside one. On segments of 20, 20 and
// 30 m, 55 leaves 15 for the third, so t is 0.5. A negative distance gives the first point and one
// beyond the end gives the last.
Engine::Vec3 DeliveryTruckScene::Point(float distance) const {
    const auto& route = _settings.Route;
    if (route.empty()) {
        return Engine::Vec3(0.0f);
    }
    for (std::size_t i = 1; i < route.size(); ++i) {
        const float length = glm::length(route[i] - route[i - 1]);
        if (distance <= length) {
            // Repeated route points make a segment of length 0, where the division would give NaN.
            const float t = length > 0.0f ? std::clamp(distance / length, 0.0f, 1.0f) : 0.0f;
            return route[i - 1] + (route[i] - route[i - 1]) * t;
        }
        distance -= length;
    }
    return route.back();
}

// Takes the heading from two points 0.1 m either side, cut off at the ends of the road, so a truck
// turns through a corner over about 0.2 m instead of in one step. Where the points nearly coincide
// there is nothing to normalize, and -x is returned.
Engine::Vec3 DeliveryTruckScene::Direction(float distance) const {
    const auto a = Point(std::max(distance - 0.1f, 0.0f));
    const auto b = Point(std::min(distance + 0.1f, Length()));
    const auto difference = b - a;
    if (glm::dot(difference, difference) < 0.00001f) {
        return Engine::Vec3(-1.0f, 0.0f, 0.0f);
    }
    return glm::normalize(difference);
}

// ---- binding -----------------------------------------------------------------------------------------------------

void DeliveryTruckScene::Bind(std::shared_ptr<DeliveryTruckReplica> replica, Audio::IAudioPlayback* audio,
                              Engine::Camera* camera) {
    const auto& s = _settings;
    // The checks run before Unbind, so a refused Bind leaves an earlier binding as it was. With 5
    // points, the stop index may be 1, 2 or 3.
    if (!s.Truck || s.Visual == nullptr || !s.SpeechFont || s.Route.size() <= 3 || s.StopIndex <= 0 ||
        s.StopIndex >= static_cast<std::int32_t>(s.Route.size()) - 1) {
        throw Foundation::InvalidOperationError("Delivery truck scene references missing");
    }
    Unbind();
    _replica = std::move(replica);
    _audio = audio;
    _camera = camera;
    _bound = true;
}

void DeliveryTruckScene::BindAudio(Audio::IAudioPlayback* audio) noexcept {
    if (_bound) {
        _audio = audio;
    }
}

void DeliveryTruckScene::Unbind() {
    DisposeBubbles();
    for (auto& [id, view] : _views) {
        if (auto* root = view.Root.Get()) {
            root->SetActive(false);
            root->Destroy();
        }
    }
    _views.clear();
    if (_settings.Visual != nullptr) {
        _settings.Visual->SetActive(false);
    }
    _replica.reset();
    _audio = nullptr;
    _camera = nullptr;
    _bound = false;
}

void DeliveryTruckScene::DisposeBubbles() {
    for (auto& bubble : _bubbles) {
        bubble->Dispose();
    }
    _bubbles.clear();
}

// Hides the view but keeps it for reuse. Clearing Seen makes the next sample place the truck
// directly, and the all-ones revision makes that sample count as new. LastSpeech stays, so a line
// already handled is not repeated when the truck comes back.
void DeliveryTruckScene::Reset(View& view) {
    if (auto* root = view.Root.Get()) {
        root->SetActive(false);
    }
    view.Seen = false;
    view.Revision = ~std::uint64_t{0};
    view.ArrivalHornPending = false;
}

void DeliveryTruckScene::ResetViews() {
    for (auto& [id, view] : _views) {
        Reset(view);
    }
}

DeliveryTruckScene::View DeliveryTruckScene::MakeView(const DeliveryTruckState& truck) {
    View view;
    auto& root = GetEngine().Instantiate(*_settings.Truck, GetTransform());
    root.SetName("DeliveryVehicle");
    view.Root = &root;
    if (!_settings.Bubble.empty()) {
        if (auto* bubble = root.FindChild(_settings.Bubble)) {
            bubble->SetActive(false);
        }
    }
    // A wheel path that is not found still adds an entry to all three lists, because Present reads
    // them with one shared index.
    for (const auto& path : _settings.Wheels) {
        auto* wheel = root.FindChild(path);
        view.Wheels.emplace_back(wheel);
        view.WheelRest.push_back(wheel != nullptr ? wheel->GetTransform().LocalRotation() : Engine::IdentityRotation());
        auto* parent = wheel != nullptr ? wheel->GetTransform().Parent() : nullptr;
        const auto parentRotation = parent != nullptr ? parent->Rotation() : Engine::IdentityRotation();
        // The truck's right direction in the wheel's parent space, with the clone at rest.
        view.WheelAxes.push_back(glm::inverse(parentRotation) * (root.GetTransform().Rotation() * Engine::RightAxis()));
    }
    // Depends only on replicated values, so a view that has to be rebuilt gets the same style
    // again.
    view.Style = DeliveryTruckDialogue::StyleAtBirth(truck.Id, truck.DepartAt);
    return view;
}

// ---- frames ------------------------------------------------------------------------------------------------------

void DeliveryTruckScene::Present(float delta, bool ready) {
    if (!ready || !_replica || !_replica->Initialized()) {
        ResetViews();
        DisposeBubbles();
        return;
    }
    auto* camera = _camera.Get();
    // Runs backwards so that erasing a bubble does not shift the ones still to be visited.
    for (auto i = _bubbles.size(); i-- > 0;) {
        auto& bubble = *_bubbles[i];
        bubble.Advance(delta);
        if (bubble.Finished()) {
            bubble.Dispose();
            _bubbles.erase(_bubbles.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            bubble.Face(camera);
        }
    }

    const float d = std::max(delta, 0.0f);
    const auto fleet = _replica->State();  // keep the installed fleet alive for this frame
    const float stop = StopDistance();
    const float length = Length();
    for (const auto& truck : fleet->Trucks) {
        if (truck.Phase == DeliveryTruckPhase::Waiting) {
            continue;
        }
        auto found = _views.find(truck.Id);
        // A clone destroyed from elsewhere is replaced by a completely new view, which is placed
        // and speaks as if the truck were seen for the first time.
        if (found == _views.end() || !found->second.Root.IsAlive()) {
            found = _views.insert_or_assign(truck.Id, MakeView(truck)).first;
        }
        auto& view = found->second;
        auto* root = view.Root.Get();
        root->SetActive(true);

        if (fleet->Revision == view.Revision) {
            view.Age += d;
        } else {
            // Only a change into Unloading seen on screen earns a horn; a truck first seen while
            // unloading stays silent. The test must read the view's old Phase, which is
            // overwritten below.
            if (view.Seen && view.Phase != DeliveryTruckPhase::Unloading && truck.Phase == DeliveryTruckPhase::Unloading) {
                view.ArrivalHornPending = true;
            }
            // For a new truck or a fleet clock that went back, the displayed distance means
            // nothing, so it jumps to the sample.
            if (!view.Seen || fleet->Clock < view.SampleClock) {
                view.Distance = truck.Distance;
            }
            // The glide starts from where the truck is drawn, not from the previous sample, so a
            // new sample causes no jump. It lasts as long as the gap between samples or the time
            // really waited, whichever is longer: clocks 1000 and 1500 give 0.5 s. SampleClock and
            // Age must be read here before they are replaced.
            view.SegmentStart = view.Distance;
            view.SegmentDuration = std::clamp(
                std::max(static_cast<float>(fleet->Clock - view.SampleClock) / 1000.0f, view.Age + delta), 0.05f, 1.0f);
            view.SampleClock = fleet->Clock;
            view.Revision = fleet->Revision;
            view.Age = 0.0f;
            view.Seen = true;
            view.Phase = truck.Phase;
        }

        if (truck.Phase == DeliveryTruckPhase::Flying) {
            // Flight time comes from the fleet clock plus at most 0.7 s of local time, so without
            // new samples the truck halts in the air. At t = 1 it is 40 m up and 6 m towards -x.
            const float t = static_cast<float>(fleet->Clock - truck.LaunchAt) / 1000.0f + std::min(view.Age, 0.7f);
            root->GetTransform().SetPosition(Point(truck.Distance) +
                                             Engine::Vec3(-6.0f * t, 32.0f * t + 8.0f * t * t, 5.0f * t));
            root->GetTransform().SetRotation(Engine::LookRotation(Direction(truck.Distance), Engine::UpAxis()) *
                                             Engine::Euler(420.0f * t, 260.0f * t, 180.0f * t));
            if (t > FlyingSeconds) {
                root->SetActive(false);
            }
            Speak(view, truck, delta);
            continue;
        }

        // For an express truck the target is a limit the prediction may not pass; for the others
        // it is the end of the glide. Unloading uses the same stop value that the horn test below
        // compares with.
        float target = truck.Distance;
        if (truck.Express) {
            if (truck.Phase == DeliveryTruckPhase::Arriving || truck.Phase == DeliveryTruckPhase::Unloading) {
                target = stop;
            } else if (truck.Phase == DeliveryTruckPhase::Departing) {
                target = length;
            }
        } else if (truck.Phase == DeliveryTruckPhase::Unloading) {
            target = stop;
        }
        if (truck.Express &&
            (truck.Phase == DeliveryTruckPhase::Arriving || truck.Phase == DeliveryTruckPhase::Departing)) {
            // Prediction runs at most 0.5 s past the sample, and the inner max keeps the truck
            // from rolling back when a new sample lies behind the drawn position. At 20 m and 30
            // m/s it waits at 35 m.
            const float predicted = truck.Distance + truck.Speed * std::min(d + view.Age, 0.5f);
            view.Distance = std::min(target, std::max(view.Distance, std::min(target, predicted)));
        } else {
            view.Distance = view.SegmentStart +
                            (target - view.SegmentStart) * std::clamp((d + view.Age) / view.SegmentDuration, 0.0f, 1.0f);
        }

        if (view.ArrivalHornPending && view.Distance == stop) {
            // Cleared even without audio, so playback bound later does not sound an old arrival.
            view.ArrivalHornPending = false;
            if (_audio != nullptr) {
                _audio->PlayLocal(Audio::AudioPlaybackRequest::Sfx2D(std::string(HornCue), 1.0f));
            }
        }
        root->GetTransform().SetPosition(Point(view.Distance));
        root->GetTransform().SetRotation(Engine::LookRotation(Direction(view.Distance), Engine::UpAxis()));
        // Computed from the whole distance instead of added up per frame, so the wheels cannot
        // drift from the road; one turn takes about 2.76 m.
        const float spin = view.Distance / WheelRadius * 180.0f / Pi;
        for (std::size_t i = 0; i < view.Wheels.size(); ++i) {
            if (auto* wheel = view.Wheels[i].Get()) {
                // The axis is in the wheel's parent space, so the spin has to be multiplied on the
                // left of the rest rotation.
                wheel->GetTransform().SetLocalRotation(Engine::AngleAxis(spin, view.WheelAxes[i]) * view.WheelRest[i]);
            }
        }
        Speak(view, truck, delta);
    }

    // The trucks on the road keep their views (the fleet is a handful of trucks: read in place, nothing kept).
    const auto present = [&fleet](std::int64_t id) {
        return std::any_of(fleet->Trucks.begin(), fleet->Trucks.end(), [id](const auto& truck) {
            return truck.Id == id && truck.Phase != DeliveryTruckPhase::Waiting;
        });
    };
    // Also removes trucks that went back to Waiting, which the loop above skips.
    for (auto it = _views.begin(); it != _views.end();) {
        if (present(it->first)) {
            ++it;
            continue;
        }
        if (auto* root = it->second.Root.Get()) {
            root->SetActive(false);
            root->Destroy();
        }
        it = _views.erase(it);
    }
}

// Shows a bubble when the truck's speech code changes. LastSpeech starts at -1, so even code 0
// counts as a change on a new view. The caller must have placed the truck already, since the
// bubble hangs 3.6 m above its position.
void DeliveryTruckScene::Speak(View& view, const DeliveryTruckState& truck, float delta) {
    view.SpeechCooldown = std::max(view.SpeechCooldown - delta, 0.0f);
    if (truck.Speech == view.LastSpeech) {
        return;
    }
    // Stored before the checks below, so a line dropped for cool-down, distance or a missing
    // camera is not tried again until the code changes.
    view.LastSpeech = truck.Speech;
    if (truck.Speech < 2 && view.SpeechCooldown > 0.0f) {
        return;  // an ordinary line during the cool-down is not shown later
    }
    auto* camera = _camera.Get();
    if (camera == nullptr) {
        return;
    }
    const bool flying = truck.Phase == DeliveryTruckPhase::Flying;
    // A flying truck's bubble stays over the road point instead of following the model upwards.
    auto anchor = (flying ? Point(truck.Distance) : view.Root->GetTransform().Position()) + Engine::Vec3(0.0f, 3.6f, 0.0f);
    if (glm::length(camera->GetTransform().Position() - anchor) >= BubbleRange) {
        return;
    }
    if (_bubbles.size() >= MaximumBubbles) {
        // New bubbles are added at the back, so the front one is the oldest.
        _bubbles.front()->Dispose();
        _bubbles.erase(_bubbles.begin());
    }
    const auto right = camera->GetTransform().Right();
    // Codes 4 and 5 move to opposite sides as the camera sees them, so two such bubbles at one
    // spot are 5 m apart sideways.
    if (truck.Speech == 4) {
        anchor -= right * 2.5f;
    } else if (truck.Speech == 5) {
        anchor += right * 2.5f + Engine::Vec3(0.0f, 1.2f, 0.0f);
    }
    _bubbles.push_back(std::make_unique<DeliverySpeechEffect>(
        GetTransform(), _settings.SpeechFont, DeliveryTruckDialogue::Get(view.Style, truck.Speech, truck.Express),
        anchor, camera, truck.Speech >= 4));
    view.SpeechCooldown = SpeechCooldownSeconds;
}

Engine::SceneObject* DeliveryTruckScene::ViewRoot(std::int64_t truckId) const {
    const auto found = _views.find(truckId);
    return found != _views.end() ? found->second.Root.Get() : nullptr;
}

// Returns 0 for an unknown truck, which is also a real position at the start of the road; ViewRoot
// tells the two apart.
float DeliveryTruckScene::ViewDistance(std::int64_t truckId) const {
    const auto found = _views.find(truckId);
    return found != _views.end() ? found->second.Distance : 0.0f;
}

std::int32_t DeliveryTruckScene::ViewStyle(std::int64_t truckId) const {
    const auto found = _views.find(truckId);
    return found != _views.end() ? found->second.Style : -1;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene

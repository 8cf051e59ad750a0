/*
 * Puts customers' speech bubbles into the scene on behalf of a schedule that is given this object
 * as its stage. Apply and ShowExternal record the customer's object in _speakers before they pass
 * the news to the schedule, because the stage methods look customers up there by id. Measure and
 * IsOccluded report where a speaker stands relative to the camera, while Show, Place, Hide and
 * Destroy work on the bubble's view. The view is made on the first line shown and lives under the
 * customer's object.
 */
#include "features/customers/scene/customer_bubble_presenter.hpp"

#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;

// Climbs from the object to the top of its hierarchy. The root counts as within itself, so a
// collider on the customer or on a child of it both match.
bool IsWithin(const Engine::SceneObject& object, const Engine::SceneObject& root) {
    for (const Engine::SceneObject* at = &object; at != nullptr; at = at->Parent()) {
        if (at == &root) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The schedule receives *this while the constructor is still running, so it may keep the reference
// but must not call through it yet.
CustomerBubblePresenter::CustomerBubblePresenter(std::shared_ptr<const Engine::ObjectTemplate> bubbleTemplate,
                                                 Engine::Camera* camera, CustomerBubblePhraseProvider provider)
    : _template(std::move(bubbleTemplate)), _camera(camera), _schedule(*this, std::move(provider)) {}

// Disposing here, while the members still exist, matters because clearing the schedule can call
// back into this object.
CustomerBubblePresenter::~CustomerBubblePresenter() { Dispose(); }

void CustomerBubblePresenter::SetCamera(Engine::Camera* camera) { _camera = camera; }

// Null for an unknown id. The pointer leads into _speakers, so do not keep it past a Destroy of
// that id.
CustomerBubblePresenter::Speaker* CustomerBubblePresenter::Find(std::string_view id) {
    const auto found = _speakers.find(id);
    return found == _speakers.end() ? nullptr : &found->second;
}

const CustomerBubblePresenter::Speaker* CustomerBubblePresenter::Find(std::string_view id) const {
    const auto found = _speakers.find(id);
    return found == _speakers.end() ? nullptr : &found->second;
}

// Null has two meanings here: the id is unknown, or the speaker has no view at the moment.
CustomerBubbleView* CustomerBubblePresenter::ViewOf(std::string_view id) const {
    const auto* speaker = Find(id);
    return speaker != nullptr ? speaker->View.Get() : nullptr;
}

void CustomerBubblePresenter::Apply(const Shared::CustomerEntityStateDto& state, Engine::SceneObject* npc,
                                    bool snapshot) {
    // Replaces the object on each call, even with null, in which case Measure reports no speaker.
    _speakers[state.EntityId].Npc = npc;
    _schedule.Apply(state, snapshot);
}

void CustomerBubblePresenter::ShowExternal(std::string_view id, std::string_view text, Engine::SceneObject* npc) {
    // Refused before _speakers is touched, so a line that cannot be shown leaves no entry behind.
    if (!_template || npc == nullptr || text.empty()) {
        return;
    }
    _speakers[std::string(id)].Npc = npc;
    _schedule.ShowExternal(id, text);
}

void CustomerBubblePresenter::SetCustomerVisible(std::string_view id, bool visible) {
    _schedule.SetCustomerVisible(id, visible);
}

void CustomerBubblePresenter::SetHeadAnchor(std::string_view id, Engine::SceneObject* head) {
    // The head is dropped unless both the speaker and the schedule know the id, so it has to be
    // set after the customer was applied.
    if (auto* speaker = Find(id); speaker != nullptr && _schedule.Find(id) != nullptr) {
        speaker->Head = head;
    }
}

void CustomerBubblePresenter::InvalidateThemed(std::optional<std::string_view> id) { _schedule.InvalidateThemed(id); }

void CustomerBubblePresenter::Remove(std::string_view id) {
    if (_schedule.Find(id) != nullptr) {
        _schedule.Remove(id);  // destroys the view through the stage
    } else {
        // A speaker the schedule does not know still has an entry here, and perhaps a view, that
        // nothing else would release.
        Destroy(id);
    }
}

void CustomerBubblePresenter::Tick(float deltaSeconds) { _schedule.Tick(deltaSeconds); }

void CustomerBubblePresenter::Dispose() {
    _schedule.Clear();
    // Takes whatever speakers the schedule did not remove. The loop starts from begin() each time
    // because Destroy erases the entry, and the key is copied so that the id outlives it.
    while (!_speakers.empty()) {
        Destroy(std::string(_speakers.begin()->first));
    }
}

bool CustomerBubblePresenter::CanPresent() const { return _template && _camera.IsAlive(); }

bool CustomerBubblePresenter::CameraActive() const {
    const auto* camera = _camera.Get();
    return camera != nullptr && camera->IsActiveAndEnabled();
}

// Needs a live camera, which Measure has checked before it calls this. A screen without a size
// counts as 16:9, matching the 1920 by 1080 that Measure falls back to.
float CustomerBubblePresenter::Aspect() const {
    const auto& screen = _camera->GetEngine().Screen();
    return screen.Width() > 0 && screen.Height() > 0
               ? static_cast<float>(screen.Width()) / static_cast<float>(screen.Height())
               : 16.0f / 9.0f;
}

// Fills the frame in steps and leaves the remaining fields as the caller set them when it stops
// early. Without a speaker or camera nothing is written; without measurePoint just HasSpeaker and
// Distance are.
void CustomerBubblePresenter::Measure(std::string_view id, bool measurePoint, CustomerBubbleFrame& frame) {
    const auto* speaker = Find(id);
    auto* npc = speaker != nullptr ? speaker->Npc.Get() : nullptr;
    auto* camera = _camera.Get();
    if (npc == nullptr || camera == nullptr) {
        return;
    }
    const auto& view = camera->GetTransform();
    const Vec3 eye = view.Position();
    const auto& body = npc->GetTransform();
    frame.HasSpeaker = true;
    frame.Distance = glm::length(body.Position() - eye);
    if (!measurePoint) {
        return;
    }
    const auto* head = speaker->Head.Get();
    frame.Point = head != nullptr ? head->GetTransform().Position() + Engine::UpAxis() * HeadLift
                                  : body.Position() + Engine::UpAxis() * BodyLift;
    const float aspect = Aspect();
    const auto viewport = camera->WorldToViewportPoint(frame.Point, aspect);
    // A point that cannot be projected gets a negative z instead of keeping an old viewport value.
    frame.Viewport = viewport ? *viewport : Vec3(0.0f, 0.0f, -1.0f);
    const auto& screen = camera->GetEngine().Screen();
    const float width = screen.Width() > 0 ? static_cast<float>(screen.Width()) : 1920.0f;
    const float height = screen.Height() > 0 ? static_cast<float>(screen.Height()) : 1080.0f;
    const auto at = camera->WorldToScreenPoint(frame.Point, width, height);
    if (!at) {
        return;
    }
    frame.Screen = {at->x, at->y};
    const Vec3 scale = body.LossyScale();
    // Projects a second point, offset along the camera's right and up axes because Place turns the
    // bubble to face that way. With the centre at (960, 540) and the corner at (1040, 500),
    // HalfSize is (80, 40); abs makes the direction of the screen's y axis irrelevant.
    // _templateSize comes from the view that Show made last.
    const Vec3 corner = frame.Point + view.Right() * (_templateSize.x * scale.x * BubbleScale * SizeShare) +
                        view.Up() * (_templateSize.y * scale.y * BubbleScale * SizeShare);
    if (const auto cornerAt = camera->WorldToScreenPoint(corner, width, height)) {
        frame.HalfSize = {std::abs(cornerAt->x - at->x), std::abs(cornerAt->y - at->y)};
    }
}

// Uses frame.Point, so Measure must have filled it with measurePoint set. The ray ends at that
// point, which keeps things behind the bubble from counting, and the customer's own colliders do
// not hide it.
bool CustomerBubblePresenter::IsOccluded(std::string_view id, const CustomerBubbleFrame& frame) {
    const auto* speaker = Find(id);
    auto* npc = speaker != nullptr ? speaker->Npc.Get() : nullptr;
    auto* camera = _camera.Get();
    if (npc == nullptr || camera == nullptr) {
        return false;
    }
    const Vec3 origin = camera->GetTransform().Position();
    const Vec3 toward = frame.Point - origin;
    const float distance = glm::length(toward);
    // Avoids dividing by zero when the point lies at the camera.
    const Vec3 direction = distance > 0.00001f ? toward / distance : Vec3(0.0f);
    Engine::Physics::RaycastHit hit[1];
    const auto count = camera->GetEngine().Physics().Raycast(
        origin, direction, distance, hit, Engine::Physics::AllLayers, Engine::Physics::QueryTriggerInteraction::Ignore);
    return count > 0 && hit[0].HitCollider != nullptr && !IsWithin(hit[0].HitCollider->Object(), *npc);
}

bool CustomerBubblePresenter::IsShowing(std::string_view id) const {
    const auto* view = ViewOf(id);
    return view != nullptr && view->Object().ActiveSelf();
}

void CustomerBubblePresenter::Show(std::string_view id, std::string_view text) {
    auto* speaker = Find(id);
    auto* npc = speaker != nullptr ? speaker->Npc.Get() : nullptr;
    if (speaker == nullptr) {
        return;
    }
    // Made once and then reused for later lines. As a child of the customer's object the bubble
    // moves with it between calls to Place.
    if (!speaker->View && npc != nullptr && _template) {
        auto& made = npc->GetEngine().Instantiate(*_template, npc->GetTransform(), false);
        speaker->View = made.GetComponent<CustomerBubbleView>();
        if (const auto* rect = made.GetComponent<Engine::RectTransform>()) {
            _templateSize = rect->Rect().Size();
        }
        // A template without the view component would leave an object that nothing refers to. View
        // stays empty, so the next line tries again.
        if (!speaker->View) {
            made.Destroy();
        }
    }
    if (auto* view = speaker->View.Get()) {
        view->Show(text);
        // Reported only when a view took the line, not when it could not be made.
        if (_lineShown) {
            _lineShown(id, text);
        }
    }
}

void CustomerBubblePresenter::Hide(std::string_view id) {
    if (auto* view = ViewOf(id); view != nullptr && view->Object().ActiveSelf()) {
        view->Hide();
    }
}

void CustomerBubblePresenter::Resume(std::string_view id) {
    if (auto* view = ViewOf(id)) {
        view->Resume();
    }
}

void CustomerBubblePresenter::Place(std::string_view id, const CustomerBubbleFrame& frame, float visibility) {
    auto* view = ViewOf(id);
    auto* camera = _camera.Get();
    if (view == nullptr || camera == nullptr) {
        return;
    }
    auto& object = view->Object();
    auto* rect = object.GetComponent<Engine::RectTransform>();
    const auto* parent = object.Parent();
    // frame.Point is in world space, while the anchored and local positions are relative to the
    // parent.
    const Vec3 local = parent != nullptr ? parent->GetTransform().InverseTransformPoint(frame.Point) : frame.Point;
    if (rect != nullptr) {
        rect->SetAnchoredPosition3D(local);
    } else {
        object.GetTransform().SetLocalPosition(local);
    }
    object.GetTransform().SetRotation(camera->GetTransform().Rotation());
    // This is a local scale, so the customer's own scale multiplies it, which is why Measure uses
    // LossyScale times BubbleScale.
    object.GetTransform().SetLocalScale(Vec3(BubbleScale));
    view->SetVisibility(visibility);
}

void CustomerBubblePresenter::Destroy(std::string_view id) {
    const auto found = _speakers.find(id);
    if (found == _speakers.end()) {
        return;
    }
    // The object goes before the entry, since the entry holds the handle needed to reach it.
    if (auto* view = found->second.View.Get()) {
        view->Object().Destroy();
    }
    _speakers.erase(found);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client

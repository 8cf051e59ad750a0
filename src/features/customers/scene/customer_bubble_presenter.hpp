#pragma once

// The customers' speech bubbles in the scene: the bubble schedule
// (CustomerBubbleSchedule) over the engine. It measures each speaker from the
// local player's camera (head anchor raised 0.35 m, else 2.05 m above the
// speaker), casts the occlusion ray (anything but the speaker or its children
// blocks), and makes, shows, hides and places one bubble view per speaker, a
// child of the speaker's body, turned to the camera at a scale of 0.005. A
// plain object owned by the customer presentation scene root. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/text.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "features/customers/scene/customer_bubble_view.hpp"
#include "features/customers/scene/rules/customer_bubble_schedule.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerBubblePresenter final : private ICustomerBubbleStage {
public:
    static constexpr float BubbleScale = 0.005f;
    static constexpr float HeadLift = 0.35f;
    static constexpr float BodyLift = 2.05f;
    static constexpr float SizeShare = 0.55f;

    // `bubbleTemplate` carries a CustomerBubbleView on its root; none (or no camera) shows nothing.
    CustomerBubblePresenter(std::shared_ptr<const Engine::ObjectTemplate> bubbleTemplate, Engine::Camera* camera,
                            CustomerBubblePhraseProvider provider);
    CustomerBubblePresenter(const CustomerBubblePresenter&) = delete;
    CustomerBubblePresenter& operator=(const CustomerBubblePresenter&) = delete;
    ~CustomerBubblePresenter() override;

    // Told each line as its bubble shows it (the speaker's id and the line as given, icon tags included).
    using LineShown = std::function<void(std::string_view id, std::string_view text)>;
    void SetLineShown(LineShown listener) { _lineShown = std::move(listener); }

    void SetCamera(Engine::Camera* camera);
    // A camera is set and still exists.
    bool HasCamera() const noexcept { return _camera.IsAlive(); }
    // One state of a speaker whose body is `npc`.
    void Apply(const Shared::CustomerEntityStateDto& state, Engine::SceneObject* npc, bool snapshot);
    // A one-off text over `npc`; nothing without a template, without npc or with an empty text.
    void ShowExternal(std::string_view id, std::string_view text, Engine::SceneObject* npc);
    void SetCustomerVisible(std::string_view id, bool visible);
    void SetHeadAnchor(std::string_view id, Engine::SceneObject* head);
    void InvalidateThemed(std::optional<std::string_view> id);
    void Remove(std::string_view id);
    void Tick(float deltaSeconds);
    // Removes every speaker.
    void Dispose();

    const CustomerBubbleSchedule& Schedule() const noexcept { return _schedule; }
    // The speaker's bubble view, or null before its first line.
    CustomerBubbleView* ViewOf(std::string_view id) const;

private:
    struct Speaker {
        Engine::ObjectRef<Engine::SceneObject> Npc;
        Engine::ObjectRef<Engine::SceneObject> Head;
        Engine::ObjectRef<CustomerBubbleView> View;
    };

    bool CanPresent() const override;
    bool CameraActive() const override;
    void Measure(std::string_view id, bool measurePoint, CustomerBubbleFrame& frame) override;
    bool IsOccluded(std::string_view id, const CustomerBubbleFrame& frame) override;
    bool IsShowing(std::string_view id) const override;
    void Show(std::string_view id, std::string_view text) override;
    void Hide(std::string_view id) override;
    void Resume(std::string_view id) override;
    void Place(std::string_view id, const CustomerBubbleFrame& frame, float visibility) override;
    void Destroy(std::string_view id) override;

    Speaker* Find(std::string_view id);
    const Speaker* Find(std::string_view id) const;
    float Aspect() const;

    std::shared_ptr<const Engine::ObjectTemplate> _template;
    Engine::ObjectRef<Engine::Camera> _camera;
    std::map<std::string, Speaker, Foundation::Text::Utf16OrdinalLess> _speakers;
    Engine::Vec2 _templateSize{CustomerBubbleView::TemplateWidth, CustomerBubbleView::TemplateHeight};
    CustomerBubbleSchedule _schedule;
    LineShown _lineShown;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client

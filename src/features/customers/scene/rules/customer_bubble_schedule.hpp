#pragma once

// Who says what, when and for how long: the decisions behind the customers'
// speech bubbles, from the replicated customer states alone, on every device.
// The schedule keeps one entry per speaker (a customer, or a pedestrian hit in
// the street) and, once per frame, ranks the speakers (bubbles already shown,
// then the more urgent pending reason, then the nearer speaker), hides what is
// blocked for longer than a moment, keeps two bubbles from covering each other
// and one phrase from showing twice, and repeats standing complaints after a
// cooldown. It never touches the engine: an ICustomerBubbleStage measures each
// speaker and shows, hides and places the bubbles.
//
// Time is the schedule's own clock, the sum of the frame times given to Tick.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/text.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// One speaker in this frame, as the stage measured it.
struct CustomerBubbleFrame {
    bool HasSpeaker = false;                             // the speaker's body exists
    float Distance = std::numeric_limits<float>::max();  // from the camera
    // Only measured for a speaker that exists and is visible:
    glm::vec3 Point{0.0f};     // where the bubble goes
    glm::vec3 Viewport{0.0f};  // (0,0) bottom-left to (1,1) top-right; z <= 0 behind the camera
    glm::vec2 Screen{0.0f};    // pixels
    glm::vec2 HalfSize{0.0f};  // of the bubble on screen, pixels
};

// The scene side of the schedule: measurement, the occlusion ray and the bubble views. Ids are speaker ids.
class ICustomerBubbleStage {
public:
    virtual ~ICustomerBubbleStage() = default;
    // A template and a camera exist.
    virtual bool CanPresent() const = 0;
    // The camera is active and enabled.
    virtual bool CameraActive() const = 0;
    // Fills `frame`; the point, viewport, screen and size only when `measurePoint`.
    virtual void Measure(std::string_view id, bool measurePoint, CustomerBubbleFrame& frame) = 0;
    // Something other than the speaker lies between the camera and the bubble's point.
    virtual bool IsOccluded(std::string_view id, const CustomerBubbleFrame& frame) = 0;
    // The bubble view exists and is active.
    virtual bool IsShowing(std::string_view id) const = 0;
    // Makes the view when needed and shows the text, fading in.
    virtual void Show(std::string_view id, std::string_view text) = 0;
    virtual void Hide(std::string_view id) = 0;
    // Activates the view at full fade.
    virtual void Resume(std::string_view id) = 0;
    // Places the shown view at the frame's point facing the camera, with the distance fade.
    virtual void Place(std::string_view id, const CustomerBubbleFrame& frame, float visibility) = 0;
    // Destroys the view.
    virtual void Destroy(std::string_view id) = 0;
};

// Themed lines for a speaker: (id, reason, hit count, recovery) to lines, or none for the built-in ones.
using CustomerBubblePhraseProvider = std::function<std::optional<std::vector<std::string>>(
    std::string_view id, Shared::CustomerFeedbackReason reason, int hitCount, bool recovery)>;

class CustomerBubbleSchedule {
public:
    static constexpr float Duration = 3.4f;       // a bubble stays up
    static constexpr float Cooldown = 14.0f;      // before a customer starts another line
    static constexpr float FullDistance = 7.0f;   // opaque nearer than this
    static constexpr float HideDistance = 13.0f;  // hidden this far or farther
    static constexpr float HideGrace = 0.2f;      // a visible bubble may stay blocked this long
    static constexpr float PendingSeconds = 2.0f * Duration;
    static constexpr float ViewportMargin = 0.08f;

    // One speaker; read by tests and the presenter.
    struct Entry {
        std::string Id;
        std::uint32_t HitSequence = 0;
        Shared::CustomerFeedbackReason Reason = Shared::CustomerFeedbackReason::None;
        Shared::CustomerFeedbackReason DisplayReason = Shared::CustomerFeedbackReason::None;
        Shared::CustomerFeedbackReason PendingReason = Shared::CustomerFeedbackReason::None;
        std::string Product;
        std::uint64_t Seed = 0;
        float Next = 0.0f;
        float Until = 0.0f;
        float ExternalUntil = 0.0f;
        float PendingUntil = 0.0f;
        float HiddenFor = 0.0f;
        std::uint32_t Rotation = 0;
        CustomerBubbleFrame Frame;
        std::string Text;  // the line last shown
        bool Suppressed = false;
        bool Interrupted = false;
        bool PendingRecovery = false;
        bool DisplayThemed = false;
        int HitCount = 0;
        bool CustomerVisible = true;
    };

    // The stage must outlive the schedule.
    CustomerBubbleSchedule(ICustomerBubbleStage& stage, CustomerBubblePhraseProvider provider);

    // One state of a speaker (fields used: EntityId, VisualSeed, Feedback, HitSequence, IsInterrupted,
    // ProductId); `snapshot` for a state from a snapshot or rebuild, which silences the speaker until its
    // feedback changes.
    void Apply(const Shared::CustomerEntityStateDto& state, bool snapshot);
    // Shows `text` at once for 3.4 s; feedback arriving meanwhile is recorded but not spoken. The caller checks
    // the template, the speaker and the text.
    void ShowExternal(std::string_view id, std::string_view text);
    // Ids without an entry are ignored.
    void SetCustomerVisible(std::string_view id, bool visible);
    // For one speaker, or all with none: hides a shown themed line and drops a pending recovery line.
    void InvalidateThemed(std::optional<std::string_view> id);
    void Remove(std::string_view id);
    void Clear();
    void Tick(float deltaSeconds);

    float Now() const noexcept { return _time; }
    const Entry* Find(std::string_view id) const;
    std::size_t Count() const noexcept { return _entries.size(); }

private:
    using EntryMap = std::map<std::string, Entry, Foundation::Text::Utf16OrdinalLess>;

    Entry& FindOrCreate(std::string_view id);
    bool IsShown(const Entry& entry) const;
    bool Blocked(Entry& entry);
    // Returns false when the entry is done for this frame.
    bool Speak(Entry& entry);

    ICustomerBubbleStage& _stage;
    CustomerBubblePhraseProvider _provider;
    EntryMap _entries;
    std::vector<Entry*> _ordered;
    std::vector<Entry*> _visible;
    float _time = 0.0f;
    float _frameSeconds = 0.0f;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client

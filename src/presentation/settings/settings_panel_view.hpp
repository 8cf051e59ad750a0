/*
 * Declares the view side of the settings window: state comes in through the Present and Set calls,
 * and user input leaves through events. A template hands over raw widget pointers in References,
 * and the view keeps its widgets as ObjectRef handles. An action that needs confirming is parked
 * in _pending, and CanEdit stays false until that is cleared. The settings presenter shows the
 * view, subscribes to its events, then sets the availability flags and presents the current
 * settings.
 */
#pragma once

// The settings panel: tabs and pages, sliders, option rows, two toggles, the
// session and room actions, a confirmation overlay and the gift tab. It only
// shows state and raises events; the presenter changes the settings.
//
// While a confirmation is pending every other control is inert: the content
// behind the overlay takes no touches, and every handler checks CanEdit.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_template.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "presentation/settings/gift_list.hpp"
#include "presentation/settings/local_settings_data.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Settings {

// A change travels in a loop: the view raises ChangeRequested, the presenter passes it to the
// settings service, and the service's Changed event makes the presenter call Present with the
// current values. What the controls show should therefore come from Present, not from the input
// itself.
class SettingsPanelView final : public Ui::UiView {
public:
    // What the confirmation overlay is asking about. A single value is stored, so at most one
    // question can be open at a time, and None is the only value that lets CanEdit return true.
    enum class PendingAction : std::int32_t { None = 0, ReturnHome = 1, Reset = 2, Logout = 3, Gift = 4 };

    // Ties one slider to the setting it edits and to the label for its value. The pointers are
    // plain and own nothing; SliderRow is the form the view keeps.
    struct SliderReference {
        // An entry whose Key is left unset edits FieldOfView, so each entry has to name its own
        // setting.
        SettingKey Key = SettingKey::FieldOfView;
        Engine::Slider* Slider = nullptr;
        Engine::TextLabel* Value = nullptr;
    };

    // Set by the template; the return-home, invite, copy-room-code,
    // copy-analytics-id and gift references may stay null.
    struct References {
        // Shared ownership keeps the template alive for as long as the view may need to build rows
        // from it, and const stops the view from altering it.
        std::shared_ptr<const Engine::ObjectTemplate> GiftRowTemplate;  // its root carries a GiftRewardRowView
        // The count has to match _expanded, which also has three entries, one per category.
        std::vector<Engine::RectTransform*> GiftGroups;                 // one per category, exactly three
        // Category 0 has no button in this list, which fits _expanded, where it starts unfolded.
        std::vector<Engine::Button*> GiftFoldButtons;                   // categories 1 and 2
        Engine::ScrollRect* GiftScroll = nullptr;
        Engine::SceneObject* GiftEmpty = nullptr;
        Engine::SceneObject* GiftStoreIntro = nullptr;
        std::vector<SliderReference> Sliders;
        std::vector<Engine::Button*> Tabs;
        std::vector<Engine::SceneObject*> Pages;
        // The option rows hold exactly three buttons because BindOptions and ShowOptions take
        // arrays of three. A fourth choice would mean changing those signatures and the stored
        // arrays as well.
        std::array<Engine::Button*, 3> DistanceOptions{};
        std::array<Engine::Button*, 3> QualityOptions{};
        std::array<Engine::Button*, 3> FrameRateOptions{};
        std::array<Engine::Button*, 3> JoystickOptions{};
        Engine::Button* InvertY = nullptr;
        Engine::Button* LobbyMotion = nullptr;
        Engine::Button* Reset = nullptr;
        Engine::TextLabel* InvertYValue = nullptr;
        Engine::TextLabel* LobbyMotionValue = nullptr;
        Engine::TextLabel* Status = nullptr;
        // Shown beside the volume sliders while they are locked (no volume control); may stay null.
        Engine::TextLabel* VolumeLocked = nullptr;
        Engine::TextLabel* CloseLabel = nullptr;
        Engine::RectTransform* InvertYKnob = nullptr;
        Engine::RectTransform* LobbyMotionKnob = nullptr;
        Engine::Button* ReturnHome = nullptr;
        Engine::Button* InviteFriends = nullptr;
        Engine::Button* CopyRoomCode = nullptr;
        Engine::Button* PrivacyPolicy = nullptr;
        Engine::Button* Logout = nullptr;
        Engine::SceneObject* Confirmation = nullptr;
        Engine::CanvasGroup* ContentGroup = nullptr;
        Engine::TextLabel* ConfirmationTitle = nullptr;
        Engine::TextLabel* ConfirmationAction = nullptr;
        Engine::Button* ConfirmationCancel = nullptr;
        Engine::Button* ConfirmationConfirm = nullptr;
        Engine::Button* CopyAnalyticsId = nullptr;
        Engine::InputField* GiftCode = nullptr;
        Engine::SceneObject* GiftTab = nullptr;
        Engine::Button* GiftRedeem = nullptr;
        Engine::TextLabel* GiftStatus = nullptr;
    };

    // Opaque RGB colours of the panel.
    static Engine::Vec4 Ink() { return Engine::Rgba8(32, 63, 53); }
    static Engine::Vec4 Green() { return Engine::Rgba8(77, 181, 83); }
    static Engine::Vec4 White() { return Engine::Rgba8(255, 254, 250); }
    static Engine::Vec4 Soft() { return Engine::Rgba8(217, 231, 197); }
    static Engine::Vec4 ToggleOff() { return Engine::Rgba8(198, 209, 193); }

    // Why the volume sliders do not move: there is no audio output whose volumes they could set.
    static constexpr std::string_view VolumeLockedText = "没有可用的音频输出，音量暂时无法调节";

    SettingsPanelView();
    ~SettingsPanelView() override;

    // Template
    void SetReferences(const References& references);

    // The presenter's Open goes ahead under exclusive visibility when a full-screen view is
    // present, so this view has to be allowed there.
    bool AllowDuringFullScreen() const override { return true; }

    // Without `audioAvailable` the volume sliders are locked and the VolumeLocked note says why.
    void Present(const LocalSettingsData& settings, const std::optional<std::string>& saveError, bool audioAvailable);
    // The presenter passes its launcher flag here, so a presenter that shows the launcher button
    // also presents the panel as in gameplay.
    void SetGameplayContext(bool inGameplay);
    // The presenter sets this and the next three flags on each Open, not on each settings change.
    // A condition that changes while the panel is open is picked up at the next Open.
    void SetReturnHomeAvailable(bool available);
    void SetPrivacyPolicyAvailable(bool available);
    void SetLogoutAvailable(bool available);
    void SetAnalyticsIdentityAvailable(bool available);
    // Room actions are offered by another view: whatever is asked, they stay unavailable.
    void SetRoomActions(bool visible, bool canInvite);
    // Tabs count from 0, the value _selectedTab starts with.
    void SelectTab(std::int32_t index);
    // Whether something was pending.
    bool CancelConfirmation();
    // Both parts matter: a closed view refuses edits even with nothing pending, and an open one
    // refuses them while a question waits for its answer.
    bool CanEdit() const noexcept { return IsOpen() && _pending == PendingAction::None; }
    void PresentGift(bool available, bool busy, std::string_view status);
    // The list is taken by value, so a caller that no longer needs its vector can move it in
    // without copying the items.
    void PresentGiftList(std::vector<GiftListItem> items, bool inLobby);

    PendingAction Pending() const noexcept { return _pending; }
    std::int32_t SelectedTab() const noexcept { return _selectedTab; }
    // Refers to the view's own member, not a snapshot. Copy it if the values must be compared with
    // a later state.
    const LocalSettingsData& PresentedSettings() const noexcept { return _presented; }

    // Carries the setting and its new value as a float, whatever kind of setting it is. The
    // presenter hands both to the settings service unchanged.
    Foundation::Event<SettingKey, float>& ChangeRequested() noexcept { return _events->ChangeRequested; }
    Foundation::Event<>& ResetRequested() noexcept { return _events->ResetRequested; }
    // The presenter saves the settings when this is raised, so its subscription must still exist
    // when the panel closes.
    Foundation::Event<>& Closed() noexcept { return _events->Closed; }
    Foundation::Event<>& ReturnHomeRequested() noexcept { return _events->ReturnHomeRequested; }
    Foundation::Event<>& InviteFriendsRequested() noexcept { return _events->InviteFriendsRequested; }
    Foundation::Event<>& CopyRoomCodeRequested() noexcept { return _events->CopyRoomCodeRequested; }
    Foundation::Event<>& PrivacyPolicyRequested() noexcept { return _events->PrivacyPolicyRequested; }
    Foundation::Event<>& LogoutRequested() noexcept { return _events->LogoutRequested; }
    Foundation::Event<>& CopyAnalyticsIdRequested() noexcept { return _events->CopyAnalyticsIdRequested; }
    // The settings presenter does not subscribe to this event or to GiftClaimRequested; gift
    // handling attaches on its own. The string arrives by reference, so a handler that needs it
    // after the call should copy it.
    Foundation::Event<const std::string&>& GiftRequested() noexcept { return _events->GiftRequested; }
    Foundation::Event<const std::string&>& GiftClaimRequested() noexcept { return _events->GiftClaimRequested; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;

private:
    // Groups the events in one heap object. The accessors above dereference _events without a
    // check, so it must exist before anyone subscribes and must not be replaced while subscribers
    // hold references into it.
    struct Events {
        Foundation::Event<SettingKey, float> ChangeRequested;
        Foundation::Event<> ResetRequested;
        Foundation::Event<> Closed;
        Foundation::Event<> ReturnHomeRequested;
        Foundation::Event<> InviteFriendsRequested;
        Foundation::Event<> CopyRoomCodeRequested;
        Foundation::Event<> PrivacyPolicyRequested;
        Foundation::Event<> LogoutRequested;
        Foundation::Event<> CopyAnalyticsIdRequested;
        Foundation::Event<const std::string&> GiftRequested;
        Foundation::Event<const std::string&> GiftClaimRequested;
    };
    // The kept form of a SliderReference, with handles in place of raw pointers.
    struct SliderRow {
        SettingKey Key;
        Engine::ObjectRef<Engine::Slider> Slider;
        Engine::ObjectRef<Engine::TextLabel> Value;
        // Stored in the row so that the listener lives exactly as long as the row. Removing a row
        // from _sliders drops its listener too.
        Foundation::Subscription Listener;
    };

    void Bind(Engine::Button* button, std::function<void()> action);
    // Buttons and values are both arrays of three, one value per button, so the two must be given
    // in the same order.
    void BindOptions(const std::array<Engine::ObjectRef<Engine::Button>, 3>& buttons, SettingKey key,
                     std::array<float, 3> values);
    // Takes the same key and float pair that ChangeRequested carries, so option rows and sliders
    // can share one route out of the view.
    void RequestChange(SettingKey key, float value);
    void RequestConfirmation(PendingAction action, std::string_view title, std::string_view confirmLabel);
    void ConfirmAction();
    void ClaimGift(const std::string& id);
    // Works on an index within the row, while BindOptions deals in setting values. The caller has
    // to translate the current setting into a position from 0 to 2.
    void ShowOptions(const std::array<Engine::ObjectRef<Engine::Button>, 3>& buttons, std::int32_t selected);
    void ShowToggle(Engine::Button* button, Engine::TextLabel* label, Engine::RectTransform* knob, bool on);
    void RefreshRoomTab();
    void RefreshGiftRows();
    void ResetGiftScroll();
    bool HasGiftTab() const;

    // References
    std::shared_ptr<const Engine::ObjectTemplate> _giftRowTemplate;
    // Handles can become empty, so read them through Get and check for null, as the presenter does
    // with its panel. References that were null in the template need the same check.
    std::vector<Engine::ObjectRef<Engine::RectTransform>> _giftGroups;
    std::vector<Engine::ObjectRef<Engine::Button>> _giftFoldButtons;
    Engine::ObjectRef<Engine::ScrollRect> _giftScroll;
    Engine::ObjectRef<Engine::SceneObject> _giftEmpty;
    Engine::ObjectRef<Engine::SceneObject> _giftStoreIntro;
    std::vector<SliderRow> _sliders;
    std::vector<Engine::ObjectRef<Engine::Button>> _tabs;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _pages;
    std::array<Engine::ObjectRef<Engine::Button>, 3> _distanceOptions;
    std::array<Engine::ObjectRef<Engine::Button>, 3> _qualityOptions;
    std::array<Engine::ObjectRef<Engine::Button>, 3> _frameRateOptions;
    std::array<Engine::ObjectRef<Engine::Button>, 3> _joystickOptions;
    Engine::ObjectRef<Engine::Button> _invertY;
    Engine::ObjectRef<Engine::Button> _lobbyMotion;
    Engine::ObjectRef<Engine::Button> _reset;
    Engine::ObjectRef<Engine::TextLabel> _invertYValue;
    Engine::ObjectRef<Engine::TextLabel> _lobbyMotionValue;
    Engine::ObjectRef<Engine::TextLabel> _status;
    Engine::ObjectRef<Engine::TextLabel> _volumeLocked;
    Engine::ObjectRef<Engine::TextLabel> _closeLabel;
    Engine::ObjectRef<Engine::RectTransform> _invertYKnob;
    Engine::ObjectRef<Engine::RectTransform> _lobbyMotionKnob;
    Engine::ObjectRef<Engine::Button> _returnHome;
    Engine::ObjectRef<Engine::Button> _inviteFriends;
    Engine::ObjectRef<Engine::Button> _copyRoomCode;
    Engine::ObjectRef<Engine::Button> _privacyPolicy;
    Engine::ObjectRef<Engine::Button> _logout;
    Engine::ObjectRef<Engine::SceneObject> _confirmation;
    Engine::ObjectRef<Engine::CanvasGroup> _contentGroup;
    Engine::ObjectRef<Engine::TextLabel> _confirmationTitle;
    Engine::ObjectRef<Engine::TextLabel> _confirmationAction;
    Engine::ObjectRef<Engine::Button> _confirmationCancel;
    Engine::ObjectRef<Engine::Button> _confirmationConfirm;
    Engine::ObjectRef<Engine::Button> _copyAnalyticsId;
    Engine::ObjectRef<Engine::InputField> _giftCode;
    Engine::ObjectRef<Engine::SceneObject> _giftTab;
    Engine::ObjectRef<Engine::Button> _giftRedeem;
    Engine::ObjectRef<Engine::TextLabel> _giftStatus;

    // Run-time state
    std::vector<Engine::ObjectRef<GiftRewardRowView>> _giftRows;
    // Indexed by gift category: category 0 starts open, categories 1 and 2 start folded.
    std::array<bool, 3> _expanded{true, false, false};
    std::vector<GiftListItem> _items;
    // PendingAction says only that a gift is waiting, not which one, so the id is kept beside it.
    std::string _pendingGiftId;
    // Decides whether the rest of the panel reacts, through CanEdit. It has to return to None when
    // a question is answered or cancelled, or the controls would stay inert.
    PendingAction _pending = PendingAction::None;
    std::int32_t _selectedTab = 0;
    // These flags start false, so an action counts as unavailable until a setter says otherwise.
    bool _returnHomeAvailable = false;
    bool _roomActionsAvailable = false;
    bool _logoutAvailable = false;
    // Present receives the current save error on every refresh, so the same error can arrive many
    // times in a row. Empty means none has been shown yet.
    std::optional<std::string> _lastSaveErrorShown;
    LocalSettingsData _presented;
    std::unique_ptr<Events> _events;
};

}  // namespace Quorvane::Pellowick::Settings

/*
 * Shows the settings and turns the player's input into events; it never changes a setting itself.
 * SetReferences hands over the controls, OnInitialized wires them, and a change goes out as
 * ChangeRequested and comes back through Present. Reset, logout, returning home and gift claims
 * first pass through a confirmation, of which one can be pending at a time; while it is, the
 * content behind takes no input and the tab cannot change. Gift rows are reused between lists and
 * moved among three groups.
 */
#include "presentation/settings/settings_panel_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/image.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Settings {

namespace {

// Rounded half away from zero at `decimals` places.
std::string FormatFixed(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounded here because printf may round an exact half to even: 72.5 at 0 places would print
    // 72, while this gives 73.
    const double rounded = std::round(value * scale) / scale;
    char buffer[64];
    // Turns a negative zero into plain zero: -0.004 at two places would otherwise print "-0.00".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded == 0.0 ? 0.0 : rounded);
    return buffer;
}

// Volumes are fractions shown as percent, so 0.4 gives "40%"; sensitivities keep two places, so 1
// gives "1.00×"; the field of view is a whole number of degrees.
std::string FormatSliderValue(SettingKey key, float value) {
    switch (key) {
        case SettingKey::MasterVolume:
        case SettingKey::MusicVolume:
        case SettingKey::SfxVolume:
            // Halves to even.
            return std::to_string(static_cast<long>(std::nearbyint(static_cast<double>(value) * 100.0))) + "%";
        case SettingKey::TouchSensitivity:
        case SettingKey::MouseSensitivity:
            return FormatFixed(value, 2) + "\xC3\x97";
        case SettingKey::FieldOfView:
            return FormatFixed(value, 0) + "\xC2\xB0";
        default:
            return FormatFixed(value, 0);
    }
}

// Covers the settings that have a slider. A slider added for another key needs a case here, or it
// would show 0 whatever is stored.
float SliderValue(const LocalSettingsData& settings, SettingKey key) {
    switch (key) {
        case SettingKey::FieldOfView:
            return settings.FieldOfView;
        case SettingKey::MasterVolume:
            return settings.MasterVolume;
        case SettingKey::MusicVolume:
            return settings.MusicVolume;
        case SettingKey::SfxVolume:
            return settings.SfxVolume;
        case SettingKey::TouchSensitivity:
            return settings.TouchSensitivity;
        case SettingKey::MouseSensitivity:
            return settings.MouseSensitivity;
        default:
            return 0.0f;
    }
}

// Decides which sliders Present locks when no audio is available.
bool IsVolume(SettingKey key) {
    return key == SettingKey::MasterVolume || key == SettingKey::MusicVolume || key == SettingKey::SfxVolume;
}

// The button's target graphic takes the colour if there is one, otherwise an image on the same
// object; a button with neither is left as it is.
void SetButtonColor(Engine::Button* button, Engine::Vec4 color) {
    if (button == nullptr) {
        return;
    }
    if (Engine::Graphic* graphic = button->TargetGraphic()) {
        graphic->SetColor(color);
    } else if (auto* image = button->Object().GetComponent<Engine::Image>()) {
        image->SetColor(color);
    }
}

// Compares the object's own flag, not whether its parents are active, so a page hidden inside a
// closed panel still gets the right state. Null is accepted, here and in the helpers below,
// because a template may leave a control out.
void SetActive(Engine::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active) {
        object->SetActive(active);
    }
}

void SetButtonShown(Engine::Button* button, bool shown) {
    if (button != nullptr) {
        SetActive(&button->Object(), shown);
    }
}

void SetText(Engine::TextLabel* label, std::string_view text) {
    if (label != nullptr && label->Text() != text) {
        label->SetText(text);
    }
}

template <class T>
std::vector<Engine::ObjectRef<T>> Refs(const std::vector<T*>& items) {
    return {items.begin(), items.end()};
}

template <class T>
std::array<Engine::ObjectRef<T>, 3> Refs(const std::array<T*, 3>& items) {
    return {items[0], items[1], items[2]};
}

}  // namespace

// The events exist from construction on, so others can subscribe before the view is initialized.
SettingsPanelView::SettingsPanelView() : _events(std::make_unique<Events>()) {}

SettingsPanelView::~SettingsPanelView() = default;

// Has to run before OnInitialized, which binds whatever references are set at that time.
void SettingsPanelView::SetReferences(const References& r) {
    _giftRowTemplate = r.GiftRowTemplate;
    _giftGroups = Refs(r.GiftGroups);
    _giftFoldButtons = Refs(r.GiftFoldButtons);
    _giftScroll = r.GiftScroll;
    _giftEmpty = r.GiftEmpty;
    _giftStoreIntro = r.GiftStoreIntro;
    // Old rows go together with their listeners. The new ones start with an empty listener, and
    // OnInitialized is what subscribes them.
    _sliders.clear();
    for (const auto& slider : r.Sliders) {
        _sliders.push_back({slider.Key, slider.Slider, slider.Value, {}});
    }
    _tabs = Refs(r.Tabs);
    _pages = Refs(r.Pages);
    _distanceOptions = Refs(r.DistanceOptions);
    _qualityOptions = Refs(r.QualityOptions);
    _frameRateOptions = Refs(r.FrameRateOptions);
    _joystickOptions = Refs(r.JoystickOptions);
    _invertY = r.InvertY;
    _lobbyMotion = r.LobbyMotion;
    _reset = r.Reset;
    _invertYValue = r.InvertYValue;
    _lobbyMotionValue = r.LobbyMotionValue;
    _status = r.Status;
    _volumeLocked = r.VolumeLocked;
    _closeLabel = r.CloseLabel;
    _invertYKnob = r.InvertYKnob;
    _lobbyMotionKnob = r.LobbyMotionKnob;
    _returnHome = r.ReturnHome;
    _inviteFriends = r.InviteFriends;
    _copyRoomCode = r.CopyRoomCode;
    _privacyPolicy = r.PrivacyPolicy;
    _logout = r.Logout;
    _confirmation = r.Confirmation;
    _contentGroup = r.ContentGroup;
    _confirmationTitle = r.ConfirmationTitle;
    _confirmationAction = r.ConfirmationAction;
    _confirmationCancel = r.ConfirmationCancel;
    _confirmationConfirm = r.ConfirmationConfirm;
    _copyAnalyticsId = r.CopyAnalyticsId;
    _giftCode = r.GiftCode;
    _giftTab = r.GiftTab;
    _giftRedeem = r.GiftRedeem;
    _giftStatus = r.GiftStatus;
}

void SettingsPanelView::Bind(Engine::Button* button, std::function<void()> action) {
    if (button != nullptr) {
        BindButton(button, std::move(action));
    }
}

// Only asks. The value that the toggles work from stays as it was until Present delivers the new
// settings.
void SettingsPanelView::RequestChange(SettingKey key, float value) {
    if (CanEdit()) {
        _events->ChangeRequested.Raise(key, value);
    }
}

// Button i sends values[i], so the two arrays must be in the same order: the third frame rate
// button sends 90, not 2.
void SettingsPanelView::BindOptions(const std::array<Engine::ObjectRef<Engine::Button>, 3>& buttons, SettingKey key,
                                    std::array<float, 3> values) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Bind(buttons[i].Get(), [this, key, value = values[i]] { RequestChange(key, value); });
    }
}

void SettingsPanelView::OnInitialized() {
    // Fold button n belongs to group n + 1, because group 0 is the main list and has no fold. Both
    // bounds are checked, so surplus buttons stay unbound.
    for (std::size_t n = 0; n < _giftFoldButtons.size() && n + 1 < _expanded.size(); ++n) {
        Bind(_giftFoldButtons[n].Get(), [this, n] {
            if (CanEdit()) {
                _expanded[n + 1] = !_expanded[n + 1];
                RefreshGiftRows();
            }
        });
    }
    Bind(_copyAnalyticsId.Get(), [this] {
        if (CanEdit()) {
            _events->CopyAnalyticsIdRequested.Raise();
        }
    });
    // Until the first real gift state arrives, the tab is hidden and the code field and redeem
    // button are disabled.
    PresentGift(false, true, "");
    Bind(_giftRedeem.Get(), [this] {
        Engine::Button* redeem = _giftRedeem.Get();
        if (CanEdit() && redeem != nullptr && redeem->IsInteractable()) {
            Engine::InputField* code = _giftCode.Get();
            // Without a code field the request still goes out, with an empty text.
            const std::string text = code != nullptr ? code->Text() : std::string();
            _events->GiftRequested.Raise(text);
        }
    });
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        Bind(_tabs[i].Get(), [this, i] { SelectTab(static_cast<std::int32_t>(i)); });
    }
    for (auto& row : _sliders) {
        if (Engine::Slider* slider = row.Slider.Get()) {
            // The callback captures the key and not the row, so it does not depend on where the
            // row lies in the vector.
            row.Listener =
                slider->OnValueChanged().Subscribe([this, key = row.Key](float value) { RequestChange(key, value); });
        }
    }
    BindOptions(_distanceOptions, SettingKey::DisplayDistance, {0.0f, 1.0f, 2.0f});
    BindOptions(_qualityOptions, SettingKey::Quality, {0.0f, 1.0f, 2.0f});
    BindOptions(_frameRateOptions, SettingKey::FrameRate, {30.0f, 60.0f, 90.0f});
    BindOptions(_joystickOptions, SettingKey::JoystickType, {0.0f, 1.0f, 2.0f});
    // Asks for the opposite of what was last presented: with InvertY off it sends 1, with it on it
    // sends 0.
    Bind(_invertY.Get(), [this] { RequestChange(SettingKey::InvertY, _presented.InvertY ? 0.0f : 1.0f); });
    Bind(_lobbyMotion.Get(), [this] { RequestChange(SettingKey::LobbyMotion, _presented.LobbyMotion ? 0.0f : 1.0f); });
    Bind(_reset.Get(), [this] { RequestConfirmation(PendingAction::Reset, "恢复默认设置？", "恢复默认"); });
    Bind(_logout.Get(), [this] {
        // Availability is tested here and again in ConfirmAction, since it can change while the
        // question is open.
        if (_logoutAvailable) {
            RequestConfirmation(PendingAction::Logout, "退出登录？", "退出登录");
        }
    });
    Bind(_returnHome.Get(), [this] {
        if (_returnHomeAvailable) {
            RequestConfirmation(PendingAction::ReturnHome, "返回大厅？", "返回大厅");
        }
    });
    Bind(_confirmationCancel.Get(), [this] { CancelConfirmation(); });
    Bind(_confirmationConfirm.Get(), [this] { ConfirmAction(); });
    Bind(_inviteFriends.Get(), [this] {
        Engine::Button* invite = _inviteFriends.Get();
        if (CanEdit() && _roomActionsAvailable && invite != nullptr && invite->IsInteractable()) {
            _events->InviteFriendsRequested.Raise();
        }
    });
    Bind(_copyRoomCode.Get(), [this] {
        if (CanEdit() && _roomActionsAvailable) {
            _events->CopyRoomCodeRequested.Raise();
        }
    });
    Bind(_privacyPolicy.Get(), [this] {
        if (CanEdit()) {
            _events->PrivacyPolicyRequested.Raise();
        }
    });
}

void SettingsPanelView::OnOpened() {
    // Comes first because SelectTab ignores calls while a confirmation is pending.
    CancelConfirmation();
    ResetGiftScroll();
    SelectTab(0);
}

void SettingsPanelView::OnClosing() {
    // Done before the event, so handlers of Closed find no pending action and the content enabled
    // again.
    CancelConfirmation();
    _events->Closed.Raise();
}

void SettingsPanelView::OnDestroyed() {
    for (auto& row : _sliders) {
        row.Listener.Reset();
    }
    // A new set drops all subscribers at once, while the pointer stays valid for code that still
    // reaches for an event.
    _events = std::make_unique<Events>();
}

// Confirmation

void SettingsPanelView::RequestConfirmation(PendingAction action, std::string_view title,
                                            std::string_view confirmLabel) {
    // The first question wins: a second request does not replace the text or the action of the one
    // on screen.
    if (!IsOpen() || _pending != PendingAction::None) {
        return;
    }
    _pending = action;
    SetText(_confirmationTitle.Get(), title);
    SetText(_confirmationAction.Get(), confirmLabel);
    // The content is switched off behind the question, so a click cannot change a setting or press
    // another button meanwhile.
    if (Engine::CanvasGroup* content = _contentGroup.Get()) {
        content->SetInteractable(false);
        content->SetBlocksRaycasts(false);
    }
    SetActive(_confirmation.Get(), true);
}

// Works when nothing is pending too, and then just restores the normal state. The result tells the
// caller whether a question was really dismissed.
bool SettingsPanelView::CancelConfirmation() {
    const bool wasPending = _pending != PendingAction::None;
    _pending = PendingAction::None;
    _pendingGiftId.clear();
    SetActive(_confirmation.Get(), false);
    if (Engine::CanvasGroup* content = _contentGroup.Get()) {
        content->SetInteractable(true);
        content->SetBlocksRaycasts(true);
    }
    return wasPending;
}

void SettingsPanelView::ConfirmAction() {
    if (!IsOpen()) {
        return;
    }
    // Both are copied because CancelConfirmation clears them. It runs before the event is raised,
    // so a handler may close the panel or ask for another confirmation.
    const PendingAction action = _pending;
    const std::string giftId = _pendingGiftId;
    CancelConfirmation();
    switch (action) {
        case PendingAction::ReturnHome:
            // Raised only if the action is still possible at the moment of confirming.
            if (_returnHomeAvailable) {
                _events->ReturnHomeRequested.Raise();
            }
            break;
        case PendingAction::Reset:
            _events->ResetRequested.Raise();
            break;
        case PendingAction::Logout:
            if (_logoutAvailable) {
                _events->LogoutRequested.Raise();
            }
            break;
        case PendingAction::Gift:
            _events->GiftClaimRequested.Raise(giftId);
            break;
        // Confirming with nothing pending has no effect.
        case PendingAction::None:
            break;
    }
}

// Availability

void SettingsPanelView::SetGameplayContext(bool inGameplay) {
    SetText(_closeLabel.Get(), inGameplay ? "继续游戏" : "完成");
}

void SettingsPanelView::SetReturnHomeAvailable(bool available) {
    _returnHomeAvailable = available;
    SetButtonShown(_returnHome.Get(), available);
    // Just the question about this action is withdrawn; one about something else stays. It is
    // closed before the tab refresh, because SelectTab would refuse to move while it is pending.
    if (!available && _pending == PendingAction::ReturnHome) {
        CancelConfirmation();
    }
    RefreshRoomTab();
}

void SettingsPanelView::SetLogoutAvailable(bool available) {
    _logoutAvailable = available;
    SetButtonShown(_logout.Get(), available);
    if (!available && _pending == PendingAction::Logout) {
        CancelConfirmation();
    }
}

void SettingsPanelView::SetPrivacyPolicyAvailable(bool available) { SetButtonShown(_privacyPolicy.Get(), available); }

void SettingsPanelView::SetAnalyticsIdentityAvailable(bool available) {
    SetButtonShown(_copyAnalyticsId.Get(), available);
}

void SettingsPanelView::SetRoomActions(bool, bool) {
    _roomActionsAvailable = false;
    SetButtonShown(_inviteFriends.Get(), false);
    SetButtonShown(_copyRoomCode.Get(), false);
    RefreshRoomTab();
}

// Presenting

void SettingsPanelView::Present(const LocalSettingsData& settings, const std::optional<std::string>& saveError,
                                bool audioAvailable) {
    // Kept because the toggles compute their next value from it.
    _presented = settings;
    for (auto& row : _sliders) {
        Engine::Slider* slider = row.Slider.Get();
        if (slider == nullptr) {
            continue;
        }
        const float value = SliderValue(settings, row.Key);
        // Only the volume sliders depend on audio; the others are set interactable each time.
        slider->SetInteractable(!IsVolume(row.Key) || audioAvailable);
        // The notifying setter would run the slider's listener and send the presented value
        // straight back as a change request.
        slider->SetValueWithoutNotify(value);
        SetText(row.Value.Get(), FormatSliderValue(row.Key, value));
    }
    if (Engine::TextLabel* note = _volumeLocked.Get()) {
        note->Object().SetActive(!audioAvailable);
    }
    ShowOptions(_distanceOptions, settings.DisplayDistance);
    ShowOptions(_qualityOptions, settings.Quality);
    ShowOptions(_joystickOptions, settings.JoystickType);
    // The frame rate is stored as a number and not as an index: 90 is button 2, 60 is button 1,
    // and anything else shows as button 0.
    ShowOptions(_frameRateOptions, settings.FrameRate == 90 ? 2 : settings.FrameRate == 60 ? 1 : 0);
    ShowToggle(_invertY.Get(), _invertYValue.Get(), _invertYKnob.Get(), settings.InvertY);
    ShowToggle(_lobbyMotion.Get(), _lobbyMotionValue.Get(), _lobbyMotionKnob.Get(), settings.LobbyMotion);

    SetText(_status.Get(), "");
    const bool hasError = saveError.has_value() && !Foundation::Text::IsNullOrWhiteSpace(*saveError);
    // The same error is shown once, however often Present runs. A save that succeeds passes no
    // error, which resets the memory, so a later failure with the same text is shown again.
    if (hasError && saveError != _lastSaveErrorShown) {
        // The status line is used when no tip could be shown.
        if (!ShowTip(*saveError, Ui::UiTipKind::Error)) {
            SetText(_status.Get(), *saveError);
        }
    }
    _lastSaveErrorShown = saveError;
}

// A selection outside 0 to 2 leaves all three buttons white.
void SettingsPanelView::ShowOptions(const std::array<Engine::ObjectRef<Engine::Button>, 3>& buttons,
                                    std::int32_t selected) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Engine::Button* button = buttons[i].Get();
        if (button == nullptr) {
            continue;
        }
        SetButtonColor(button, static_cast<std::int32_t>(i) == selected ? Green() : White());
        if (auto* label = button->Object().GetComponentInChildren<Engine::TextLabel>(true)) {
            label->SetColor(Ink());
        }
    }
}

void SettingsPanelView::ShowToggle(Engine::Button* button, Engine::TextLabel* label, Engine::RectTransform* knob,
                                   bool on) {
    SetText(label, on ? "开启" : "关闭");
    SetButtonColor(button, on ? Green() : ToggleOff());
    if (knob != nullptr) {
        // The knob is tied to the right edge when on and to the left when off. The offset of 25
        // points inward in both cases, hence the change of sign.
        knob->SetAnchors(Engine::Vec2(on ? 1.0f : 0.0f, 0.5f), Engine::Vec2(on ? 1.0f : 0.0f, 0.5f));
        knob->SetAnchoredPosition(Engine::Vec2(on ? -25.0f : 25.0f, 0.0f));
    }
}

// Tabs

bool SettingsPanelView::HasGiftTab() const {
    // The tab object's own active flag is the record of whether gifts are available; PresentGift
    // sets it.
    const Engine::SceneObject* tab = _giftTab.Get();
    return tab != nullptr && tab->ActiveSelf();
}

void SettingsPanelView::SelectTab(std::int32_t index) {
    // The negative test comes first, since a negative index cast to an unsigned type would become
    // a huge number. An invalid index leaves the current tab alone.
    if (index < 0 || _pending != PendingAction::None || static_cast<std::size_t>(index) >= _pages.size()) {
        return;
    }
    // The fourth page needs a gift tab, a way home or room actions; with none of them the first
    // page opens instead.
    if (index == 3 && !HasGiftTab() && !_returnHomeAvailable && !_roomActionsAvailable) {
        index = 0;
    }
    _selectedTab = index;
    // Pages and tab buttons are walked separately, so their numbers may differ.
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        SetActive(_pages[i].Get(), static_cast<std::int32_t>(i) == index);
    }
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        SetButtonColor(_tabs[i].Get(), static_cast<std::int32_t>(i) == index ? Soft() : White());
    }
}

void SettingsPanelView::RefreshRoomTab() {
    if (_tabs.size() > 3) {
        Engine::Button* fourth = _tabs[3].Get();
        // When the fourth tab is the gift tab itself, its visibility is left to PresentGift.
        if (fourth != nullptr && &fourth->Object() != _giftTab.Get()) {
            SetActive(&fourth->Object(), false);
        }
    }
    if (_selectedTab == 3 && !HasGiftTab()) {
        SelectTab(0);
    }
}

// Gifts

void SettingsPanelView::ClaimGift(const std::string& id) {
    // With duplicate ids the first item counts. An unknown id, a closed panel, a pending question
    // or an item that cannot be claimed ends the call without effect.
    const auto found =
        std::find_if(_items.begin(), _items.end(), [&id](const GiftListItem& item) { return item.Id == id; });
    if (!IsOpen() || found == _items.end() || _pending != PendingAction::None || !found->CanClaim) {
        return;
    }
    const std::string confirmation = found->Confirmation;
    RequestConfirmation(PendingAction::Gift, confirmation, "领取");
    // The id is stored only if the question was really opened, and it travels to the claim event
    // through ConfirmAction.
    if (_pending == PendingAction::Gift) {
        _pendingGiftId = id;
    }
}

void SettingsPanelView::RefreshGiftRows() {
    // The list is drawn only with a row template and exactly three live groups; otherwise the rows
    // stay as they were.
    if (!_giftRowTemplate || _giftGroups.size() != 3) {
        return;
    }
    for (const auto& group : _giftGroups) {
        if (!group) {
            return;
        }
    }
    // Rows whose objects have been destroyed are dropped, and the loop below creates replacements.
    std::erase_if(_giftRows, [](const Engine::ObjectRef<GiftRewardRowView>& row) { return !row; });
    // Rows are added until there is one per item and are kept afterwards: going from three items
    // to one hides two rows, and the next longer list uses them again.
    while (_giftRows.size() < _items.size()) {
        Engine::SceneObject& object = GetEngine().Instantiate(*_giftRowTemplate, _giftGroups[0]->GetTransform(), false);
        auto* row = object.GetComponent<GiftRewardRowView>();
        // A template without the row component could never fill the list, so the new object is
        // removed and the refresh stops instead of looping forever.
        if (row == nullptr) {
            object.DestroyImmediate();
            return;
        }
        row->Bind([this](const std::string& id) { ClaimGift(id); });
        BindChildFeedback(object);
        _giftRows.emplace_back(row);
    }
    std::array<int, 3> counts{};
    for (std::size_t i = 0; i < _giftRows.size(); ++i) {
        GiftRewardRowView& row = *_giftRows[i];
        if (i >= _items.size()) {
            SetActive(&row.Object(), false);
            continue;
        }
        const GiftListItem& item = _items[i];
        // Unknown categories go to the nearest group: 7 counts as 2, and -1 as 0.
        const auto category = static_cast<std::size_t>(std::clamp(item.Category, 0, 2));
        ++counts[category];
        SetActive(&row.Object(), true);
        Engine::Transform& group = _giftGroups[category]->GetTransform();
        // New rows start in group 0, and a reused row may come from another group; a row already
        // in the right place is not moved.
        if (row.GetTransform().Parent() != &group) {
            row.GetTransform().SetParent(&group, false);
        }
        row.Present(item);
    }
    // The empty note is about the main list alone, so it can show while the folded groups have
    // items.
    SetActive(_giftEmpty.Get(), counts[0] == 0);
    static constexpr std::array<std::string_view, 3> kGroupNames = {"", "已到账", "需要处理"};
    // Starts at 1, as the main list has neither fold nor heading. Two items in the folded group 1
    // give "已到账  2   展开 +".
    for (std::size_t category = 1; category < 3; ++category) {
        SetActive(&_giftGroups[category]->Object(), _expanded[category]);
        if (category - 1 < _giftFoldButtons.size()) {
            if (Engine::Button* fold = _giftFoldButtons[category - 1].Get()) {
                const std::string text = std::string(kGroupNames[category]) + "  " + std::to_string(counts[category]) +
                                         (_expanded[category] ? "   收起 \xE2\x88\x92" : "   展开 +");
                SetText(fold->Object().GetComponentInChildren<Engine::TextLabel>(true), text);
            }
        }
    }
}

void SettingsPanelView::ResetGiftScroll() {
    // Folded before the refresh, which sets the groups' visibility and the signs on the fold
    // labels from these flags.
    _expanded[1] = false;
    _expanded[2] = false;
    RefreshGiftRows();
    if (Engine::ScrollRect* scroll = _giftScroll.Get()) {
        // Stops any movement left from the last visit before the position is set.
        scroll->StopMovement();
        scroll->SetVerticalNormalizedPosition(1.0f);
    }
}

// Replaces the whole list. The code field and redeem button are shown in the lobby, and the intro
// object takes their place elsewhere.
void SettingsPanelView::PresentGiftList(std::vector<GiftListItem> items, bool inLobby) {
    _items = std::move(items);
    if (Engine::InputField* code = _giftCode.Get()) {
        SetActive(&code->Object(), inLobby);
    }
    SetButtonShown(_giftRedeem.Get(), inLobby);
    SetActive(_giftStoreIntro.Get(), !inLobby);
    RefreshGiftRows();
}

// Being busy disables the input but keeps the tab visible, so the status text can still be read.
void SettingsPanelView::PresentGift(bool available, bool busy, std::string_view status) {
    SetActive(_giftTab.Get(), available);
    if (Engine::InputField* code = _giftCode.Get()) {
        code->SetInteractable(available && !busy);
    }
    if (Engine::Button* redeem = _giftRedeem.Get()) {
        redeem->SetInteractable(available && !busy);
    }
    SetText(_giftStatus.Get(), status);
}

}  // namespace Quorvane::Pellowick::Settings

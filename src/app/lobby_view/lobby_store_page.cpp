// The store side of the lobby view: the store page with its three cards, the store dialog (menu, delete,
// setting a damaged entry aside, conflict, personal save choice) and the create page with the public-room warning.

#include "app/lobby_view/lobby_texts.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "app/slots/store_slot_names.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/image.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using namespace Parts;
using Slots::StoreSlotCard;

constexpr Engine::Vec4 ConflictColor{0.70f, 0.25f, 0.12f, 1.0f};
constexpr Engine::Vec4 SyncedColor{0.23f, 0.43f, 0.32f, 1.0f};
constexpr Engine::Vec4 Highlight{1.0f, 0.9f, 0.58f, 1.0f};
constexpr Engine::Vec4 Gold{0.9647059f, 0.8f, 0.34117648f, 1.0f};

// Searching backwards from position 0 can only match at the start, so the rest of the text is not
// scanned. A text shorter than the prefix gives npos and therefore false.
bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Moves the object to the end of its parent's children, so it is drawn over its siblings. The
// dialog and the warning need this when both could overlap.
void Front(Engine::SceneObject* object) {
    if (object != nullptr) object->GetTransform().SetAsLastSibling();
}

}  // namespace

// Supplies the view's UTC offset, so the cards and the store dialogs show saved times in the same
// local time.
std::string ZadEziLobbyView::Summary(const StoreSlotCard& card) const {
    return StoreCardSummary(card, UtcOffsetMinutes());
}

void ZadEziLobbyView::WireStoreCallbacks() {
    // Checked before anything is bound, so a view without its store page fails at once and not
    // halfway through the wiring.
    if (_parts.StoreGroup == nullptr) {
        throw Foundation::InvalidOperationError("ZadEzi lobby view is missing its store slot bindings.");
    }
    for (std::size_t i = 0; i < _parts.StoreCards.size() && i < 3; ++i) {
        // Captured by value, so each handler keeps its own slot. The card index and the slot
        // number are the same thing here, from 0 to 2.
        const auto slot = static_cast<std::int32_t>(i);
        BindButton(_parts.StoreCards[i].Card, [this, slot] { PressCard(slot); });
        BindButton(_parts.StoreCards[i].More, [this, slot] { ShowStoreMenu(slot); });
        BindButton(_parts.StoreCards[i].Quarantine, [this, slot] { ShowQuarantineConfirmation(slot); });
    }
    BindButton(_parts.StoreBackButton, [this] { StoresBackRequested.Raise(); });
    BindButton(_parts.StoreRefreshButton, [this] { StoreRefreshRequested.Raise(); });
    BindButton(_parts.StoreContinueButton, [this] {
        // -1 means that no card is highlighted, and then the press does nothing.
        if (_highlightedSlot >= 0) StoreChosen.Raise(_highlightedSlot);
    });
    BindButton(_parts.StoreDialogCancel, [this] { CancelSaveDialog(); });
    BindButton(_parts.StoreRenameButton, [this] {
        StoreRenameRequested.Raise(_dialogSlot, _parts.StoreRenameInput ? _parts.StoreRenameInput->Text() : "");
    });
    BindButton(_parts.StoreDeleteButton, [this] { ShowDeleteConfirmation(); });
    // One button serves both the delete and the set-aside confirmation; _dialogAction decides
    // which event it raises.
    BindButton(_parts.StoreDeleteConfirm, [this] { ConfirmDialogAction(); });
    BindButton(_parts.StoreUseLocal, [this] { ChooseDialog(true); });
    BindButton(_parts.StoreUseCloud, [this] { ChooseDialog(false); });
    BindButton(_parts.PublicRoomCancel, [this] { CloseWarning(); });
    BindButton(_parts.PublicRoomContinue, [this] { ContinuePublicWarning(); });
    BindButton(_parts.CreateButton, [this] { RequestCreateRoom(); });
    BindButton(_parts.BrowserCreateButton, [this] {
        if (BrowsingReady()) StoresRequested.Raise();
    });
    BindButton(_parts.CreateBackButton, [this] { BackToStores(); });
    _listeners.push_back(_parts.RoomNameInput->OnValueChanged().Subscribe([this](const std::string&) {
        RefreshInteractable();
    }));
    // Turning a toggle on silently clears the other two. Turning the active one off leaves none
    // on, and UpdateVisibilityHint then selects Private: switching Public off ends on Private, and
    // switching Private off turns it straight back on.
    for (auto* toggle : {_parts.PublicRoomToggle, _parts.FriendsRoomToggle, _parts.PrivateRoomToggle}) {
        _listeners.push_back(toggle->OnValueChanged().Subscribe([this, toggle](bool on) {
            if (on) SelectVisibility(toggle);
            UpdateVisibilityHint();
        }));
    }
}

// Enters the store page afresh, dropping the room snapshot, the highlight and an open dialog. To
// update the cards while the player is on the page, RefreshStoreCards is the gentler call, since
// it leaves page, highlight and dialog alone.
void ZadEziLobbyView::ShowStores(const std::vector<StoreSlotCard>& cards, bool busy) {
    _snapshot.reset();
    _busy = false;
    _page = MenuPage::Stores;
    _highlightedSlot = -1;
    CloseStoreDialog();
    RefreshStoreCards(cards, busy);
    RefreshGroups();
    RefreshInteractable();
}

void ZadEziLobbyView::RefreshStoreCards(const std::vector<StoreSlotCard>& cards, bool busy) {
    // PressCard passes _storeCards itself, so this can be a self-assignment, which std::vector's
    // copy assignment allows.
    _storeCards = cards;
    _storesBusy = busy;
    // The cards and the busy flag are kept even when there is no store page to draw them on.
    if (_parts.StoreGroup == nullptr) return;
    DrawStoreCards();
    RefreshInteractable();
}

// Redraws each card from _storeCards, _storesBusy and _highlightedSlot. A slot beyond the end of
// _storeCards has not been read yet and shows a loading text with its card disabled, which differs
// from an empty slot that can be pressed.
void ZadEziLobbyView::DrawStoreCards() {
    const bool busy = _storesBusy;
    for (std::size_t i = 0; i < _parts.StoreCards.size() && i < 3; ++i) {
        const auto& parts = _parts.StoreCards[i];
        const StoreSlotCard* card = i < _storeCards.size() ? &_storeCards[i] : nullptr;
        const bool error = card != nullptr && card->Error.has_value();
        Usable(parts.Card, !busy && card != nullptr && !error);
        // A damaged card gets one way out. If it can be deleted, More is shown and the set-aside
        // button is hidden; if it cannot, More is hidden and the set-aside button is shown, unless
        // the _quarantineOffered hook refuses it.
        Show(parts.More, card != nullptr && !card->Empty && !card->Conflict && (!error || card->CanDeleteIncompatible));
        Usable(parts.More, !busy);
        // `error` is true only for a non-null card, so testing it first makes the later
        // dereferences valid. Without a hook the action is offered.
        const bool quarantine = error && !card->CanDeleteIncompatible &&
                                (_quarantineOffered ? _quarantineOffered(*card) : true);
        Show(parts.Quarantine, quarantine);
        Usable(parts.Quarantine, !busy);
        Write(parts.Name, card == nullptr ? "正在读取存档…" : card->Empty ? "＋ 新建Pellowick" : card->Title);
        Write(parts.Details, card == nullptr ? ""
                             : error         ? *card->Error
                             : card->Empty   ? "空存档位"
                                             : Summary(*card));
        // The busy text replaces the status only on loaded cards; a card still being read shows
        // nothing here.
        Write(parts.Sync, card == nullptr ? "" : busy ? "正在同步…" : card->Status);
        if (parts.Sync != nullptr && card != nullptr) {
            // A conflict is coloured as a warning whatever its status says; otherwise only a
            // status that begins with the sync failure text is.
            parts.Sync->SetColor(card->Conflict || StartsWith(card->Status, "同步失败") ? ConflictColor : SyncedColor);
        }
        if (parts.Card != nullptr && parts.Card->TargetGraphic() != nullptr) {
            parts.Card->TargetGraphic()->SetColor(static_cast<std::int32_t>(i) == _highlightedSlot ? Highlight
                                                                                                  : Engine::Vec4(1.0f));
        }
    }
    // The range is checked again because a refresh keeps the highlight but may bring fewer cards.
    // An empty slot counts as usable; an error does not.
    const bool highlightedUsable = _highlightedSlot >= 0 &&
                                   static_cast<std::size_t>(_highlightedSlot) < _storeCards.size() &&
                                   !_storeCards[static_cast<std::size_t>(_highlightedSlot)].Error;
    Usable(_parts.StoreContinueButton, !busy && highlightedUsable);
    // The dialog buttons follow the busy flag as well, so a dialog left open during a sync cannot
    // start another store action.
    for (auto* button : {_parts.StoreRefreshButton, _parts.StoreRenameButton, _parts.StoreDeleteButton,
                         _parts.StoreDeleteConfirm, _parts.StoreUseLocal, _parts.StoreUseCloud}) {
        Usable(button, !busy);
    }
}

void ZadEziLobbyView::PressCard(std::int32_t slot) {
    if (_storesBusy || slot < 0 || static_cast<std::size_t>(slot) >= _storeCards.size()) return;
    _highlightedSlot = slot;
    RefreshStoreCards(_storeCards, false);
    const auto& card = _storeCards[static_cast<std::size_t>(slot)];
    // An empty slot or a conflict goes on at the first press, since there is no progress to
    // confirm. A normal card is only highlighted and waits for the continue button.
    if (card.Empty || card.Conflict) StoreChosen.Raise(slot);
}

// Opens the dialog blank so that each caller shows just the parts it needs. It leaves _dialogSlot,
// _dialogCard and the captions as they are but clears _dialogAction, so a caller must set its
// action after this call.
void ZadEziLobbyView::ResetStoreDialog(const std::string& title) {
    Show(_parts.StoreDialog, true);
    Write(_parts.StoreDialogTitle, title);
    Write(_parts.StoreDialogBody, "");
    Write(_parts.StoreLocalDetails, "");
    Write(_parts.StoreCloudDetails, "");
    Show(_parts.StoreRenameInput, false);
    for (auto* button : {_parts.StoreRenameButton, _parts.StoreDeleteButton, _parts.StoreDeleteConfirm,
                         _parts.StoreUseLocal, _parts.StoreUseCloud}) {
        Show(button, false);
    }
    _dialogAction = DialogAction::None;
}

void ZadEziLobbyView::ShowStoreMenu(std::int32_t slot) {
    if (_storesBusy || slot < 0 || static_cast<std::size_t>(slot) >= _storeCards.size()) return;
    const auto& card = _storeCards[static_cast<std::size_t>(slot)];
    _dialogSlot = slot;
    // A copy, so a refresh that replaces _storeCards while the dialog is open does not change what
    // the player is asked to confirm.
    _dialogCard = card;
    // Mirrors the condition under which DrawStoreCards shows the More button.
    if (card.Empty || card.Conflict || (card.Error && !card.CanDeleteIncompatible)) return;
    ResetStoreDialog("管理Pellowick");
    Write(_parts.StoreDialogBody, card.Error ? *card.Error : Summary(card));
    // A damaged card that may be deleted offers no rename; its error text takes the place of the
    // summary.
    if (!card.Error) {
        Show(_parts.StoreRenameInput, true);
        // Set silently, so filling the field does not count as an edit by the player.
        if (_parts.StoreRenameInput != nullptr) _parts.StoreRenameInput->SetTextWithoutNotify(card.Title);
        Show(_parts.StoreRenameButton, true);
    }
    Show(_parts.StoreDeleteButton, true);
}

void ZadEziLobbyView::ShowDeleteConfirmation() {
    if (!_dialogCard) return;
    const auto card = *_dialogCard;
    ResetStoreDialog("删除Pellowick");
    std::string body = "确定删除「" + card.Title + "」？\n\n" + (card.Error ? *card.Error : Summary(card)) +
                       "\n\n将删除本机和云端进度，无法撤销。\n离线时先删除本机，联网后同步删除。";
    // The optional hook can add a warning for this card; an empty result leaves the text as it is.
    if (StoreGiftDeleteWarning) {
        if (const auto extra = StoreGiftDeleteWarning(card)) body += *extra;
    }
    Write(_parts.StoreDialogBody, body);
    Show(_parts.StoreDeleteConfirm, true);
    Caption(_parts.StoreDeleteConfirm, "确认删除");
    // Set after ResetStoreDialog, which clears it. Without this the confirm button would do
    // nothing.
    _dialogAction = DialogAction::Delete;
}

void ZadEziLobbyView::ShowQuarantineConfirmation(std::int32_t slot) {
    if (_storesBusy || slot < 0 || static_cast<std::size_t>(slot) >= _storeCards.size()) return;
    const auto& card = _storeCards[static_cast<std::size_t>(slot)];
    // The reverse of the menu's rule: only a damaged card that cannot be deleted may be set aside.
    if (!card.Error || card.CanDeleteIncompatible) return;
    _dialogSlot = slot;
    _dialogCard = card;
    ResetStoreDialog("移除损坏的存档记录");
    Write(_parts.StoreDialogBody,
          *card.Error + "\n\n损坏的文件会改名保留在本机，不会被删除。\n此存档位随后显示为空，联网刷新后可取回云端进度。");
    Show(_parts.StoreDeleteConfirm, true);
    Caption(_parts.StoreDeleteConfirm, "移到一旁");
    _dialogAction = DialogAction::Quarantine;
}

// Delete leaves the dialog open when it raises its event, while setting aside closes it first.
// _dialogSlot survives CloseStoreDialog, so the event still names the right slot. With no action
// pending the press is ignored.
void ZadEziLobbyView::ConfirmDialogAction() {
    const auto action = _dialogAction;
    if (action == DialogAction::Delete) {
        StoreDeleteRequested.Raise(_dialogSlot);
    } else if (action == DialogAction::Quarantine) {
        CloseStoreDialog();
        StoreQuarantineRequested.Raise(_dialogSlot);
    }
}

// Describes one side of a conflict under its heading. A missing record and a deleted one get
// different texts, because a deletion is itself a state the player can choose to keep.
std::string ZadEziLobbyView::ConflictSummary(const std::string& heading,
                                             const std::optional<Slots::StoreSlotRecord>& record,
                                             std::int32_t slot) const {
    std::string text = heading + "\n\n";
    if (!record) return text + "没有存档";
    if (record->Deleted) return text + "此存档已删除";
    auto card = StoreSlotCard{};
    if (_describeRecord) {
        card = _describeRecord(record, slot);
    } else {
        // Without the describing hook, the card carries only what the record holds directly: slot,
        // title and time of change.
        card.Slot = slot;
        card.Title = record->Title;
        card.SavedAt = record->ChangedAt;
        card.Empty = false;
    }
    return text + Slots::StoreSlotNames::DisplayName(record->Title) + "\n" + Summary(card);
}

void ZadEziLobbyView::ShowStoreConflict(const StoreSlotCard& card) {
    _dialogCard = card;
    _dialogSlot = card.Slot;
    ResetStoreDialog("选择要保留的进度");
    Write(_parts.StoreDialogBody, "两端进度不同，请选择本次继续使用的存档。");
    Write(_parts.StoreLocalDetails, ConflictSummary("本机进度", card.Local, card.Slot));
    Write(_parts.StoreCloudDetails, ConflictSummary("云端进度", card.Remote, card.Slot));
    // A side can be chosen when it has a record. A record marked as deleted still counts, so that
    // side keeps its button.
    Show(_parts.StoreUseLocal, card.Local.has_value());
    Show(_parts.StoreUseCloud, card.Remote.has_value());
}

void ZadEziLobbyView::ShowPersonalSaveDialog(
    const std::optional<Features::Personal::Sync::PersonalSaveConflict>& conflict, const std::string& message) {
    // Switches the shared buttons to the personal save: ChooseDialog and CancelSaveDialog now
    // raise PersonalSaveChoiceRequested in place of the store events.
    _personalDialog = true;
    CloseWarning();
    ResetStoreDialog(conflict ? "选择个人进度" : "个人进度暂不可用");
    Front(_parts.StoreDialog);
    Write(_parts.StoreDialogBody, message);
    if (conflict) {
        Write(_parts.StoreLocalDetails, PersonalSummary("本机", conflict->Local, UtcOffsetMinutes()));
        Write(_parts.StoreCloudDetails,
              PersonalSummary(conflict->IsRoom ? "房间记录" : "云端", conflict->Other, UtcOffsetMinutes()));
    }
    // Without a conflict this button is the retry action. It still raises true, so the owner has
    // to tell retry from "use local" by what it asked.
    Show(_parts.StoreUseLocal, true);
    Show(_parts.StoreUseCloud, conflict.has_value());
    Caption(_parts.StoreUseLocal, conflict ? "使用本机进度" : "重试");
    Caption(_parts.StoreUseCloud, conflict && conflict->IsRoom ? "使用房间记录" : "使用云端进度");
    Caption(_parts.StoreDialogCancel, "返回");
    // With a conflict both copies can be chosen here; the owner refuses a choice it cannot carry out.
    Usable(_parts.StoreUseLocal, true);
    // DrawStoreCards disables these two shared buttons while the stores are busy, so the personal
    // question has to enable them itself.
    Usable(_parts.StoreUseCloud, true);
    Usable(_parts.StoreDialogCancel, true);
}

void ZadEziLobbyView::ChooseDialog(bool local) {
    if (_personalDialog) {
        // Closed before the event, so a handler that opens another dialog does not have it closed
        // again on return. This also clears _personalDialog.
        CloseStoreDialog();
        PersonalSaveChoiceRequested.Raise(local);
        return;
    }
    // Sends both records as they were when the question was shown, along with the choice. The
    // dialog stays open here.
    if (_dialogCard) StoreConflictRequested.Raise(_dialogSlot, local, _dialogCard->Local, _dialogCard->Remote);
}

void ZadEziLobbyView::CancelSaveDialog() {
    // Read first, because CloseStoreDialog clears the flag.
    const bool personal = _personalDialog;
    CloseStoreDialog();
    // The third possible reply: true is local, false is the other copy, and nullopt means the
    // player chose neither.
    if (personal) PersonalSaveChoiceRequested.Raise(std::nullopt);
}

// Puts back the captions that the personal dialog changes, so the next store conflict does not
// inherit a retry or room label. The chosen slot and card are kept.
void ZadEziLobbyView::CloseStoreDialog() {
    CloseWarning();
    Show(_parts.StoreDialog, false);
    _personalDialog = false;
    _dialogAction = DialogAction::None;
    Caption(_parts.StoreUseLocal, "使用本机进度");
    Caption(_parts.StoreUseCloud, "使用云端进度");
    Caption(_parts.StoreDialogCancel, "取消");
}

void ZadEziLobbyView::BackToStores() {
    // Unlike ShowStores, this keeps the loaded cards and the highlight, so the player returns to
    // the same selection.
    _page = MenuPage::Stores;
    CloseStoreDialog();
    RefreshGroups();
    RefreshInteractable();
}

bool ZadEziLobbyView::StoreDialogShown() const { return _parts.StoreDialog && _parts.StoreDialog->ActiveSelf(); }
bool ZadEziLobbyView::PublicRoomWarningShown() const {
    return _parts.PublicRoomWarning && _parts.PublicRoomWarning->ActiveSelf();
}
bool ZadEziLobbyView::RequestedPublicRoom() const { return _parts.PublicRoomToggle && _parts.PublicRoomToggle->IsOn(); }
bool ZadEziLobbyView::RequestedFriendsRoom() const {
    return _parts.FriendsRoomToggle && _parts.FriendsRoomToggle->IsOn();
}
std::string ZadEziLobbyView::RequestedRoomName() const {
    // Spaces around the name are dropped, so a name made only of blanks comes back empty.
    return _parts.RoomNameInput ? std::string(Foundation::Text::Trim(_parts.RoomNameInput->Text())) : "";
}

void ZadEziLobbyView::ShowStoreSettings(const StoreSlotCard& card, const std::string& defaultName) {
    CloseStoreDialog();
    _page = MenuPage::Create;
    // Only a new store can be named here. For an existing one the field shows its title and is
    // read-only, and the details text points to the rename action.
    _parts.RoomNameInput->SetTextWithoutNotify(card.Empty ? defaultName : card.Title);
    _parts.RoomNameInput->SetReadOnly(!card.Empty);
    Write(_parts.SelectedStoreDetails,
          card.Empty ? "新建Pellowick · 存档位 " + std::to_string(card.Slot + 1)
                     : Summary(card) + "\n房间使用Pellowick名称，改名请返回存档列表，点击「更多 → 重命名」。");
    // Each visit starts from a private room, so a public choice made for an earlier store is not
    // carried over. The hint is then refreshed directly and does not depend on the toggle
    // reporting a change.
    _parts.PrivateRoomToggle->SetIsOn(true);
    UpdateVisibilityHint();
    RefreshGroups();
    RefreshInteractable();
}

// The three visibility toggles act as one group: turning one on turns the others off, and the one that is on
// cannot be turned off by itself.
void ZadEziLobbyView::SelectVisibility(Engine::Toggle* chosen) {
    for (auto* toggle : {_parts.PublicRoomToggle, _parts.FriendsRoomToggle, _parts.PrivateRoomToggle}) {
        // Cleared silently, because a notification would run the toggle listener again in the
        // middle of the switch.
        if (toggle != chosen) toggle->SetIsOnWithoutNotify(false);
    }
}

void ZadEziLobbyView::UpdateVisibilityHint() {
    bool any = false;
    for (auto* toggle : {_parts.PublicRoomToggle, _parts.FriendsRoomToggle, _parts.PrivateRoomToggle}) {
        if (toggle == nullptr) continue;
        any = any || toggle->IsOn();
        if (auto* graphic = toggle->TargetGraphic()) graphic->SetColor(toggle->IsOn() ? Gold : Engine::Vec4(1.0f));
    }
    // Keeps one visibility selected at all times. The loop has already painted Private as off, so
    // its colour is set again here.
    if (!any && _parts.PrivateRoomToggle != nullptr) {
        _parts.PrivateRoomToggle->SetIsOnWithoutNotify(true);
        if (auto* graphic = _parts.PrivateRoomToggle->TargetGraphic()) graphic->SetColor(Gold);
    }
}

void ZadEziLobbyView::RequestCreateRoom() {
    // Checks the state again at the moment of the press, so a press cannot create a room from
    // another page, during a sync or beneath an open dialog.
    if (_busy || _storesBusy || _page != MenuPage::Create || StoreDialogShown() || PublicRoomWarningShown()) return;
    // The warning concerns public rooms only, and local multiplayer skips it whatever the toggle
    // says.
    if (_localMultiplayer || !RequestedPublicRoom()) {
        CreateRequested.Raise();
        return;
    }
    // The time of the last confirmation is stored per account. Without a key nothing can be looked
    // up, so the warning is shown.
    if (const auto key = PublicRoomWarningKey(_directoryAccount.value_or(""))) {
        const auto saved = GetEngine().KeyValues().GetString(*key, "");
        if (IsPublicRoomWarningRecent(saved, UtcNow())) {
            CreateRequested.Raise();
            return;
        }
    }
    Front(_parts.PublicRoomWarning);
    Show(_parts.PublicRoomWarning, true);
}

void ZadEziLobbyView::ContinuePublicWarning() {
    if (!PublicRoomWarningShown()) return;
    CloseWarning();
    // The page, busy state or toggle may have changed while the warning was open, so they are
    // tested again. The warning is closed either way.
    if (_busy || _storesBusy || _page != MenuPage::Create || !RequestedPublicRoom()) return;
    if (const auto key = PublicRoomWarningKey(_directoryAccount.value_or(""))) {
        auto& values = GetEngine().KeyValues();
        // Written only on continue, so a cancelled warning appears again next time.
        // RequestCreateRoom reads this value back to decide whether the confirmation is recent.
        values.SetString(*key, std::to_string(UtcNow()));
        values.Save();
    }
    CreateRequested.Raise();
}

// Hides the warning without recording a confirmation, so cancelling and closing can both use it.
void ZadEziLobbyView::CloseWarning() { Show(_parts.PublicRoomWarning, false); }

}  // namespace Quorvane::Pellowick::App::LobbyView

#pragma once

// What the controller's store choice asks of the lobby's store page: the three store cards, the settings page of
// a chosen store (the create page of a room), the conflict dialog and the player's requests on them. The lobby
// view's store page implements this; the view never calls the controller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/slots/store_slot_records.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::App::Controller {

// One event per press on the store page.
struct ZadEziStoreViewEvents {
    Foundation::Event<std::int32_t> StoreChosen;                     // a card pressed (or continued)
    Foundation::Event<std::int32_t, std::string> StoreRenameRequested;  // slot, typed title
    Foundation::Event<std::int32_t> StoreDeleteRequested;
    // Setting a damaged entry aside (confirmed in the store dialog).
    Foundation::Event<std::int32_t> StoreQuarantineRequested;
    // The conflict dialog's answer: slot, keep the device's copy, the two copies as the dialog showed them.
    Foundation::Event<std::int32_t, bool, std::optional<Slots::StoreSlotRecord>, std::optional<Slots::StoreSlotRecord>>
        StoreConflictRequested;
    Foundation::Event<> StoreRefreshRequested;
    Foundation::Event<> StoresBackRequested;
};

class IZadEziStoreView {
public:
    virtual ~IZadEziStoreView() = default;

    // The store page with `cards` (none while the library is not ready); `busy` shows a pass running.
    virtual void ShowStores(const std::vector<Slots::StoreSlotCard>& cards, bool busy) = 0;
    // The cards again on the page already shown.
    virtual void RefreshStoreCards(const std::vector<Slots::StoreSlotCard>& cards, bool busy) = 0;
    // The settings page of a chosen card (the create page of a room) with the name a new store gets.
    virtual void ShowStoreSettings(const Slots::StoreSlotCard& card, const std::string& defaultName) = 0;
    virtual void ShowStoreConflict(const Slots::StoreSlotCard& card) = 0;
    virtual void CloseStoreDialog() = 0;
    // The room name typed on the settings page ("" when none).
    virtual std::string RequestedRoomName() const = 0;
    // The text appended to a delete confirmation; none clears it.
    virtual void SetStoreGiftDeleteWarning(std::function<std::string(const Slots::StoreSlotCard&)> warning) = 0;
    // The page's request events; they live as long as the view.
    virtual ZadEziStoreViewEvents& StoreEvents() = 0;

protected:
    IZadEziStoreView() = default;
    IZadEziStoreView(const IZadEziStoreView&) = default;
    IZadEziStoreView& operator=(const IZadEziStoreView&) = default;
};

}  // namespace Quorvane::Pellowick::App::Controller

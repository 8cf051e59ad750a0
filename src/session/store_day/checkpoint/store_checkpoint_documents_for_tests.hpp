/*
 * Builds a complete store save document in memory from decoded section values, so a test can start
 * from a consistent save and then alter one part. A test fills the fields of the struct, has them
 * serialized into a document, and then adds, removes or edits sections on that document. The
 * document holds serialized text, so later changes to the fields do not reach it. Sections are
 * kept sorted by type id, and the helper that adds one sorts again.
 */
#pragma once

// Small store save documents for the checkpoint tests: the six sections every
// store has, written by the features' own writers, and helpers to change one.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/economy/shared/economy_store_save_json.hpp"
#include "features/inventory/server/inventory_save_section.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/store_day/shared/store_day_json.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

namespace Documents = Persistence::Documents;

inline std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> PlainCodec() {
    return std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>();
}

// The decoded sections a document is made from.
struct StoreSections {
    Features::Economy::Shared::EconomyStoreSaveDto Economy;
    Features::Inventory::Shared::InventoryStoreSaveDto Inventory;
    Features::Orders::Shared::OrdersStoreSaveDto Orders;
    // Day starts with an explicitly set, default-valued `Customers` part, so a test that changes
    // nothing still writes a day section that has one.
    Features::StoreDay::Server::StoreDaySaveDto Day = [] {
        Features::StoreDay::Server::StoreDaySaveDto day;
        day.Customers = Features::StoreDay::Server::CustomerDaySaveDto{};
        return day;
    }();
    Features::Customers::Server::CustomerEntitiesSaveDto Customers;
    Construction::Shared::ConstructionStoreSaveDto Construction;

    Documents::SaveDocument Document(std::string slot = "slot-1", std::string owner = "host",
                                     std::int64_t revision = 3) const {
        const auto codec = PlainCodec();
        Documents::SaveDocument document;
        document.Kind = Documents::SaveKind::Store;
        document.SaveId = std::move(slot);
        document.OwnerPlayerId = std::move(owner);
        document.Revision = revision;
        // Each entry is type id, section version, payload. The versions are literals here,
        // separate from the writers that make the payloads, so a format change has to be carried
        // over by hand.
        document.Sections = {
            {StoreCheckpointSections::Economy, 4, codec->SerializeSection(Economy)},
            {StoreCheckpointSections::Inventory, 4, codec->SerializeSection(Inventory)},
            {StoreCheckpointSections::Construction, 1, Construction::Shared::ConstructionJson::Write(Construction)},
            {StoreCheckpointSections::Day, 7, Features::StoreDay::Shared::ToStoreDayJson(Day)},
            {StoreCheckpointSections::Orders, 2, Features::Orders::Shared::OrdersJson::Write(Orders)},
            {StoreCheckpointSections::Customers, 4, Features::Customers::Shared::CustomerJson::Write(Customers)},
        };
        Sort(document);
        return document;
    }

    // Sections stand in ascending type id in a valid document.
    static void Sort(Documents::SaveDocument& document) {
        // The sort is stable: sections with the same type id keep their order, so a duplicate
        // added later stands after the earlier one.
        std::stable_sort(document.Sections.begin(), document.Sections.end(),
                         [](const auto& a, const auto& b) { return a.TypeId < b.TypeId; });
    }
};

// Does not look for an existing section of that type, so a second one can be added on purpose;
// SectionOf then still finds the first.
inline void AddSection(Documents::SaveDocument& document, std::uint16_t typeId, std::uint16_t version,
                       std::string payload) {
    document.Sections.push_back({typeId, version, std::move(payload)});
    StoreSections::Sort(document);
}

// Removes every section with that type id, duplicates included, and does nothing when there is
// none. The order of the rest is unchanged.
inline void RemoveSection(Documents::SaveDocument& document, std::uint16_t typeId) {
    std::erase_if(document.Sections, [&](const Documents::SaveSection& s) { return s.TypeId == typeId; });
}

// The reference points into the document's section vector, so adding or removing a section can
// invalidate it. Changing TypeId through it does not sort the document again.
inline Documents::SaveSection& SectionOf(Documents::SaveDocument& document, std::uint16_t typeId) {
    for (auto& section : document.Sections) {
        if (section.TypeId == typeId) {
            return section;
        }
    }
    // A missing section throws instead of returning null, so a test with a wrong id stops here.
    throw Foundation::KeyNotFoundError("No section " + std::to_string(typeId));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing

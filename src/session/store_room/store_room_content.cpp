/*
 * Reads the store's data directory into one content object, throwing at the first table or asset
 * that cannot be used. Some tables are taken as typed rows, others as raw text bound to a catalog,
 * and a few in both forms. A positive day length moves event times and customer traffic phases
 * onto a day of that length, working on copies while the loaded tables stay as they were. Products
 * are bound before the inventory manifest, which is loaded against them. Two small helpers stand
 * beside the loader: one derives matching buildings from an inventory snapshot, the other answers
 * navigation queries on a flat, open floor.
 */
#include "session/store_room/store_room_content.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "content/data_tables/store_balance_catalog.hpp"
#include "content/data_tables/table_set_catalog.hpp"
#include "content/data_tables/table_text_resource.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/construction/shared/buildable_catalog_asset.hpp"
#include "features/events/shared/event_day_rules.hpp"
#include "features/events/shared/random_event_rules.hpp"
#include "features/inventory/session/inventory_world_manifest.hpp"
#include "session/store_day/spine/store_day_balance_hash.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Inventory::Shared::InventoryStorageType;
using Wire = Features::SpecialEvents::Shared::SpecialEventWire;

// Returns a copy of the table's raw text, for the catalogs that bind text and for the edits made
// on parsed JSON. An entry that has the id but no JSON counts as absent and ends in the same
// exception.
std::string TableText(const DataTables::TableSetCatalog& tables, std::string_view id) {
    for (const auto& entry : *tables.Tables()) {
        if (entry.Id == id && entry.Json) {
            return entry.Json->Text;
        }
    }
    throw std::runtime_error("The balance tables lack the table " + std::string(id) + ".");
}

// The first member of that name wins. The pointer leads into the caller's tree, so writing through
// it edits the document in place, and it must not outlive that tree. Null means the member is
// absent.
Json::Value* Member(Json::Value& object, std::string_view name) {
    for (auto& member : object.Members()) {
        if (member.Name == name) {
            return &member.Value;
        }
    }
    return nullptr;
}

// The customers table's business day, in seconds.
std::int64_t TableDaySeconds(const std::string& text) {
    auto read = Json::Read(text, {.MaxDepth = 64});
    Json::Value* rows = read.Ok() ? Member(*read.Root, "rows") : nullptr;
    if (rows == nullptr || rows->Items().empty()) {
        throw std::runtime_error("The customers table does not parse.");
    }
    Json::Value* length = Member(rows->Items().front(), "BusinessDayDurationSeconds");
    const auto seconds = length ? length->AsInteger<std::int64_t>() : std::nullopt;
    // The result becomes a divisor when times are scaled, so zero must not get through.
    if (!seconds || *seconds <= 0) {
        throw std::runtime_error("The customers table has no business day length.");
    }
    return *seconds;
}

// A time of the business day moved to a day of `daySeconds` instead of `tableSeconds`, keeping its share of it.
std::int32_t ShareOfDay(std::int32_t milliseconds, std::int32_t daySeconds, std::int64_t tableSeconds) {
    // The product is formed in 64 bits because it can outgrow 32: 900,000 ms moved from a 1,200 s
    // day to a 3,600 s day passes through 3,240,000,000 before the division gives 2,700,000. The
    // division drops any fraction, so very short times can become 0.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(milliseconds) * daySeconds / tableSeconds);
}

// The random events' windows and cooldowns, the special events' thief windows and the first-store events' open
// times on a day of `daySeconds`.
void ScaleEventTimes(std::vector<DataTables::RandomEventRuleData>& events, DataTables::StoreBalanceData& balance,
                     std::int32_t daySeconds, std::int64_t tableSeconds) {
    for (auto& event : events) {
        // The start is scaled first because the end below is held against the new start. With a
        // 600 s table and a 1 s day, a window of 1,000 to 1,100 ms scales to 1 and 1, and the end
        // is then lifted to 2.
        event.StartMilliseconds = ShareOfDay(event.StartMilliseconds, daySeconds, tableSeconds);
        // The end stays past the start, so a short window is not closed by the rounding.
        event.EndMilliseconds =
            std::max(event.StartMilliseconds + 1, ShareOfDay(event.EndMilliseconds, daySeconds, tableSeconds));
        event.CooldownMilliseconds = ShareOfDay(event.CooldownMilliseconds, daySeconds, tableSeconds);
    }
    auto& onboarding = balance.Onboarding;
    onboarding.FirstLitterOpenMilliseconds =
        ShareOfDay(onboarding.FirstLitterOpenMilliseconds, daySeconds, tableSeconds);
    onboarding.FirstLitterAfterCheckoutMilliseconds =
        ShareOfDay(onboarding.FirstLitterAfterCheckoutMilliseconds, daySeconds, tableSeconds);
    // A quiet time is never shortened to none.
    onboarding.FirstEventQuietMilliseconds =
        std::max(1, ShareOfDay(onboarding.FirstEventQuietMilliseconds, daySeconds, tableSeconds));
    for (auto& special : balance.SpecialEvents) {
        for (auto& effect : special.Effects) {
            // Effects with no business part, or with no thieves to send, have no thief window to
            // move.
            if (!effect.Business || effect.Business->ThiefMaximum <= 0) {
                continue;
            }
            auto& business = *effect.Business;
            business.ThiefStartMilliseconds = ShareOfDay(business.ThiefStartMilliseconds, daySeconds, tableSeconds);
            business.ThiefEndMilliseconds = ShareOfDay(business.ThiefEndMilliseconds, daySeconds, tableSeconds);
            // On a longer day the waves come no further apart than the event rules allow; the last member then
            // comes earlier in the window, so the waves still fit it.
            business.ThiefIntervalMilliseconds =
                std::min(ShareOfDay(business.ThiefIntervalMilliseconds, daySeconds, tableSeconds),
                         Wire::MaximumThiefIntervalMilliseconds);
            business.ThiefMemberIntervalMilliseconds =
                std::min(ShareOfDay(business.ThiefMemberIntervalMilliseconds, daySeconds, tableSeconds),
                         Wire::MaximumThiefMemberIntervalMilliseconds);
        }
    }
}

// The customers table with a business day of `daySeconds`; each traffic phase keeps its share of the day.
std::string WithDayLength(const std::string& text, std::int32_t daySeconds) {
    auto read = Json::Read(text, {.MaxDepth = 64});
    Json::Value* rows = read.Ok() ? Member(*read.Root, "rows") : nullptr;
    if (rows == nullptr || rows->Items().empty()) {
        throw std::runtime_error("The customers table does not parse.");
    }
    auto& row = rows->Items().front();
    Json::Value* length = Member(row, "BusinessDayDurationSeconds");
    // Taken out as a number before the member is overwritten, since the phase bounds below are
    // still divided by the old length.
    const auto defaultSeconds = length ? length->AsInteger<std::int64_t>() : std::nullopt;
    if (!defaultSeconds || *defaultSeconds <= 0) {
        throw std::runtime_error("The customers table has no business day length.");
    }
    *length = Json::Value::Integer(daySeconds);
    // A row without phases is valid here and only gets its new length.
    if (Json::Value* phases = Member(row, "TrafficPhases")) {
        for (auto& phase : phases->Items()) {
            // Both bounds go through the same rounding, so a phase that ended on the second where
            // the next began still does. From a 1,200 s day to 600 s, a phase of 300 to 601
            // becomes 150 to 300, and one starting at 601 starts at 300.
            for (const char* bound : {"StartSecond", "EndSecond"}) {
                // A bound that is absent or not an integer is left as it is.
                if (Json::Value* second = Member(phase, bound); second && second->AsInteger<std::int64_t>()) {
                    *second = Json::Value::Integer(*second->AsInteger<std::int64_t>() * daySeconds / *defaultSeconds);
                }
            }
        }
    }
    // The whole document is written back; rows after the first pass through with their values
    // unchanged.
    return Json::ToCompactText(*read.Root);
}

}  // namespace

// A `daySeconds` of zero or less keeps the times of the tables. Failure is reported by exception,
// so a caller never receives partly filled content.
StoreRoomContent LoadStoreRoomContent(const std::filesystem::path& dataDirectory, std::int32_t daySeconds) {
    const auto tables = DataTables::TableSetCatalog::FromDirectory(dataDirectory / "tables");
    StoreRoomContent content;
    content.DaySeconds = daySeconds;

    DataTables::StoreBalanceCatalog store;
    store.BindJson(DataTables::MakeTableText("store.json", TableText(tables, "store")));
    // The content holds its own balance, which the event scaling further down changes in place.
    content.Balance = store.Data();
    content.Rules.LicenceRules = tables.Load<DataTables::ProductLicenseData>("licenses");
    const auto progression = tables.Load<DataTables::StoreProgressionData>("progression");
    // The row count is checked before `front()`, which is undefined on an empty list.
    if (progression.size() != 1) {
        throw std::runtime_error("The progression table needs exactly one row.");
    }
    content.Rules.Progression = progression.front();
    content.Licences = std::make_shared<Features::Licenses::Client::LicenseCatalog>();
    content.Licences->BindJson(DataTables::MakeTableText("licenses.json", TableText(tables, "licenses")));
    content.Licences->BindProgression(DataTables::MakeTableText("progression.json", TableText(tables, "progression")));
    content.Rules.EmployeeRules = tables.Load<DataTables::EmployeeRuleData>("employees");
    const auto cleaning = tables.Load<DataTables::CleaningRuleData>("cleaning");
    if (cleaning.size() != 1) {
        throw std::runtime_error("The cleaning table needs exactly one row.");
    }
    content.Rules.CleaningRules = cleaning.front();
    content.Rules.WardrobeRows = tables.Load<DataTables::WardrobeItemData>("wardrobe");

    // The unscaled text serves twice: its day length is the base for the event times, and the
    // customers catalog gets a version rewritten from it. Measuring the rewritten text instead
    // would give equal old and new lengths, and the events would not move.
    const std::string customers = TableText(tables, "customers");
    auto events = tables.Load<DataTables::RandomEventRuleData>("randomEvents");
    // Scaling has to come before the event rules are built, as they are made from these rows.
    if (daySeconds > 0) {
        ScaleEventTimes(events, content.Balance, daySeconds, TableDaySeconds(customers));
    }
    try {
        content.Rules.RandomEvents = std::make_shared<const Features::RandomEvents::Shared::RandomEventRules>(
            events, tables.Load<DataTables::ThiefEventData>("thiefEvents"));
    } catch (const Foundation::Error& error) {
        throw std::runtime_error(std::string("The random-event tables are refused: ") + error.what());
    }
    content.Customers = std::make_shared<Features::Customers::Shared::CustomerBalanceCatalog>();
    content.Customers->BindJson(DataTables::MakeTableText(
        "customers.json", daySeconds > 0 ? WithDayLength(customers, daySeconds) : customers));

    // Every product row gets a binding; a headless store shows no unit models, so each is an empty template.
    content.Products = std::make_shared<Features::Inventory::Shared::ProductCatalog>();
    const std::string products = TableText(tables, "products");
    content.Products->BindJson(DataTables::MakeTableText("products.json", products));
    std::vector<std::shared_ptr<Features::Inventory::Shared::ProductDefinition>> bindings;
    // The text is parsed a second time here just to list the product ids for the bindings.
    auto read = Json::Read(products, {.MaxDepth = 64});
    Json::Value* rows = read.Ok() ? Member(*read.Root, "rows") : nullptr;
    // Only a missing `rows` member is refused; an empty list passes and yields no bindings.
    if (rows == nullptr) {
        throw std::runtime_error("The products table does not parse.");
    }
    for (auto& row : rows->Items()) {
        Json::Value* id = Member(row, "ProductId");
        if (id == nullptr || !id->AsString()) {
            throw std::runtime_error("A product row has no ProductId.");
        }
        auto binding = std::make_shared<Features::Inventory::Shared::ProductDefinition>(*id->AsString());
        binding->SetUnitDisplayModel(std::make_shared<Engine::ObjectTemplate>(*id->AsString(), [](Engine::SceneObject&) {}));
        bindings.push_back(std::move(binding));
    }
    content.Products->SetBindings(std::move(bindings));

    content.Shelves = std::make_shared<Features::Inventory::Shared::ShelfCatalog>();
    content.Shelves->BindJson(DataTables::MakeTableText("shelves.json", TableText(tables, "shelves")));

    // Both loaders below report failure through this string and a false return, which is turned
    // into an exception here.
    std::string error;
    std::unique_ptr<Construction::Shared::BuildableCatalog> buildables;
    if (!Construction::Shared::BuildableCatalogAsset::TryLoadFile(
            dataDirectory / "construction" / Construction::Shared::BuildableCatalogAsset::DefaultFileName, tables,
            buildables, error)) {
        throw std::runtime_error(error);
    }
    content.Buildables = std::move(buildables);

    std::optional<Session::Inventory::InventoryWorldManifest> manifest;
    const auto manifestPath = dataDirectory / "inventory" / "world_manifest.json";
    // Needs `content.Products` already filled, so this step stays after the product binding.
    if (!Session::Inventory::InventoryWorldManifest::TryLoadFile(manifestPath.string(), content.Products, manifest,
                                                                error)) {
        throw std::runtime_error(error);
    }
    // The optional is dereferenced without a check, relying on the load above having succeeded.
    content.World = manifest->CreateSnapshot();
    // The balance hash is taken from the tables as loaded, which scaling does not touch. The day
    // length is therefore appended, so that contents differing only in it get different values,
    // such as endings of `:day600` and `:day0`.
    content.AssetCatalogHash = Session::StoreDay::StoreDayBalanceHash(tables) + ":day" + std::to_string(daySeconds);
    return content;
}

// Makes one building per shelf of the snapshot, in the same order. The poses are a plain row on
// the grid and do not follow the shelves' own positions; an empty world gives an empty save.
Construction::Shared::ConstructionStoreSaveDto MatchingConstruction(
    const Features::Inventory::Shared::InventorySnapshotDto& world) {
    Construction::Shared::ConstructionStoreSaveDto construction;
    std::int32_t x = 2;
    for (const auto& shelf : world.Shelves) {
        Construction::Shared::BuildableInstanceDto instance;
        // Building and inventory shelf share one id, which is what links them.
        instance.InstanceId = shelf.ShelfEntityId;
        // Every storage type other than ambient gets the refrigerated shelf.
        instance.DefinitionId = shelf.StorageType == InventoryStorageType::Ambient ? "buildable.shelf.ambient.basic"
                                                                                   : "buildable.shelf.refrigerated.basic";
        instance.Pose = Construction::Shared::GridPoseDto("store.main", x, 2, 0);
        instance.PaidCents = 0;
        construction.Instances.push_back(std::move(instance));
        // Six cells per shelf along the row: 2, 8, 14 and so on.
        x += 6;
    }
    return construction;
}

// Accepts every point and ignores the search distance; only the height changes, so (3, 1.5, -2)
// becomes (3, 0, -2).
bool FlatStoreNavigation::SamplePosition(Engine::Vec3 point, float, Engine::Vec3& sampled) {
    sampled = {point.x, 0.0f, point.z};
    return true;
}

// The path is the straight line between the two points, with no obstacles considered. Earlier
// corners are replaced, the heights stay as given, and two corners come back even when both points
// are equal.
bool FlatStoreNavigation::CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) {
    corners = {from, to};
    return true;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom

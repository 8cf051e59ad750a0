/*
 * Turns the packaged JSON text into a BuildableCatalog in stages: parse it, map it onto plain
 * structs, check the version and icon settings, then bind the tables and feed the catalog's
 * setters. The WireMapping overloads decide which members a file may or must have, and Cells and
 * ToArea convert the structs to the game's types. A failed stage writes a message and ends the
 * load, and the caller's pointer is filled only after all stages have passed. Blank or repeated
 * ids, reversed bounds and overlapping areas are not looked for here; they come up when the
 * catalog resolves or validates its content.
 */
#include "features/construction/shared/buildable_catalog_asset.hpp"

#include <fstream>
#include <optional>
#include <sstream>

#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

namespace Mapping = Networking::Protocol::Mapping;
// For members that must be present and not null. NotNull alone, as used below, lets a member be
// left out but refuses an explicit null.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

// A cell as the file spells it, kept apart from GridCell so that the file's member names do not
// depend on the game type.
struct CellJson {
    std::int32_t x = 0;
    std::int32_t z = 0;

    friend bool operator==(const CellJson&, const CellJson&) = default;
};

// Only allowedCells is optional, because absent and empty differ: absent means no allowed set at
// all, while [] means a set with no cells in it.
struct AreaJson {
    std::string areaId;
    std::int32_t minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    std::vector<CellJson> blockedCells, placementBlockedCells, criticalAccessCells;
    std::optional<std::vector<CellJson>> allowedCells;
    std::vector<CellJson> reservedAccessCells, entranceCells, exitCells;

    friend bool operator==(const AreaJson&, const AreaJson&) = default;
};

// The initial values stand in for members an entry leaves out, so they must pass the checks in
// TryLoad: margin 0.12 lies within 0.05 to 0.35, scale 1.0 within 0.5 to 1.5, and the lists hold
// the needed 3 and 2 numbers.
struct DefinitionJson {
    std::string definitionId;
    std::string icon;
    std::string prefab;
    std::vector<float> iconViewAngles{25.0F, -35.0F, 0.0F};
    float iconMargin = 0.12F;
    float iconScale = 1.0F;
    std::vector<float> iconOffset{0.0F, 0.0F};
    float previewHeightMeters = 0.0F;

    friend bool operator==(const DefinitionJson&, const DefinitionJson&) = default;
};

struct FeatureJson {
    std::string id;
    std::int32_t minX = 0, maxX = 0, minZ = 0, maxZ = 0;

    friend bool operator==(const FeatureJson&, const FeatureJson&) = default;
};

// The root object. The table ids are optional so that an absent id can be told from one that is
// not found: the first skips the binding, the second fails the load.
struct CatalogJson {
    std::int32_t schemaVersion = 0;
    std::string name;
    std::optional<std::string> buildablesTable, expansionsTable, siteTable;
    std::string expansionWallMaterial, previewFrameMaterial;
    AreaJson stockroomArea;
    std::vector<AreaJson> outdoorRegions;
    std::vector<FeatureJson> fixedFeatures;
    std::vector<DefinitionJson> definitions;
};

// Each overload is picked by its Tag type and builds its map once, on the first call. A member
// added to a struct needs an Add here too, or files that use it are refused as having an unknown
// member.
const Mapping::RecordMap<CellJson>& WireMapping(Mapping::Tag<CellJson>) {
    static const auto map =
        Mapping::RecordMap<CellJson>().Add<&CellJson::x>("x", Req).Add<&CellJson::z>("z", Req).RefuseUnknownMembers();
    return map;
}

// The id and the four bounds are required, so a forgotten bound cannot pass as 0. The cell lists
// may be left out and then stay empty.
const Mapping::RecordMap<AreaJson>& WireMapping(Mapping::Tag<AreaJson>) {
    using T = AreaJson;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::areaId>("areaId", Req)
                                .Add<&T::minX>("minX", Req)
                                .Add<&T::maxX>("maxX", Req)
                                .Add<&T::minZ>("minZ", Req)
                                .Add<&T::maxZ>("maxZ", Req)
                                .Add<&T::blockedCells>("blockedCells", Mapping::FieldRule::NotNull)
                                .Add<&T::placementBlockedCells>("placementBlockedCells", Mapping::FieldRule::NotNull)
                                .Add<&T::criticalAccessCells>("criticalAccessCells", Mapping::FieldRule::NotNull)
                                .Add<&T::allowedCells>("allowedCells")
                                .Add<&T::reservedAccessCells>("reservedAccessCells", Mapping::FieldRule::NotNull)
                                .Add<&T::entranceCells>("entranceCells", Mapping::FieldRule::NotNull)
                                .Add<&T::exitCells>("exitCells", Mapping::FieldRule::NotNull)
                                .RefuseUnknownMembers();
    return map;
}

// Every member is required, since a missing bound read as 0 would silently move or stretch the
// feature.
const Mapping::RecordMap<FeatureJson>& WireMapping(Mapping::Tag<FeatureJson>) {
    using T = FeatureJson;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::id>("id", Req)
                                .Add<&T::minX>("minX", Req)
                                .Add<&T::maxX>("maxX", Req)
                                .Add<&T::minZ>("minZ", Req)
                                .Add<&T::maxZ>("maxZ", Req)
                                .RefuseUnknownMembers();
    return map;
}

// Only the id must be present. An entry without a prefab therefore loads and is reported by
// BuildableCatalog::ValidateData.
const Mapping::RecordMap<DefinitionJson>& WireMapping(Mapping::Tag<DefinitionJson>) {
    using T = DefinitionJson;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::definitionId>("definitionId", Req)
                                .Add<&T::icon>("icon")
                                .Add<&T::prefab>("prefab")
                                .Add<&T::iconViewAngles>("iconViewAngles", Mapping::FieldRule::NotNull)
                                .Add<&T::iconMargin>("iconMargin")
                                .Add<&T::iconScale>("iconScale")
                                .Add<&T::iconOffset>("iconOffset", Mapping::FieldRule::NotNull)
                                .Add<&T::previewHeightMeters>("previewHeightMeters")
                                .RefuseUnknownMembers();
    return map;
}

// The stockroom area and the definitions must be written out, even if the latter is just [];
// regions and fixed features may be left out when there are none.
const Mapping::RecordMap<CatalogJson>& WireMapping(Mapping::Tag<CatalogJson>) {
    using T = CatalogJson;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::schemaVersion>("schemaVersion", Req)
                                .Add<&T::name>("name", Req)
                                .Add<&T::buildablesTable>("buildablesTable")
                                .Add<&T::expansionsTable>("expansionsTable")
                                .Add<&T::siteTable>("siteTable")
                                .Add<&T::expansionWallMaterial>("expansionWallMaterial")
                                .Add<&T::previewFrameMaterial>("previewFrameMaterial")
                                .Add<&T::stockroomArea>("stockroomArea", Req)
                                .Add<&T::outdoorRegions>("outdoorRegions", Mapping::FieldRule::NotNull)
                                .Add<&T::fixedFeatures>("fixedFeatures", Mapping::FieldRule::NotNull)
                                .Add<&T::definitions>("definitions", Req)
                                .RefuseUnknownMembers();
    return map;
}

// Keeps the order and any repeated cells of the file.
std::vector<GridCell> Cells(const std::vector<CellJson>& cells) {
    std::vector<GridCell> result;
    result.reserve(cells.size());
    for (const auto& cell : cells) {
        result.push_back(GridCell{cell.x, cell.z});
    }
    return result;
}

ConstructionGridAreaRules ToArea(const AreaJson& json) {
    ConstructionGridAreaRules area;
    area.AreaId = json.areaId;
    area.MinX = json.minX;
    area.MaxX = json.maxX;
    area.MinZ = json.minZ;
    area.MaxZ = json.maxZ;
    area.BlockedCells = Cells(json.blockedCells);
    area.PlacementBlockedCells = Cells(json.placementBlockedCells);
    area.CriticalAccessCells = Cells(json.criticalAccessCells);
    if (json.allowedCells) {
        // Held in a named vector because begin and end must come from the same object; two
        // separate Cells calls would give iterators into different vectors.
        const auto allowed = Cells(*json.allowedCells);
        area.AllowedCells.emplace(allowed.begin(), allowed.end());
    }
    area.ReservedAccessCells = Cells(json.reservedAccessCells);
    area.EntranceCells = Cells(json.entranceCells);
    area.ExitCells = Cells(json.exitCells);
    return area;
}

// The named table's text; false when the set does not hold exactly one entry with text for it.
bool FindTable(const DataTables::TableSetCatalog& tables, const std::string& id, DataTables::TableText& text) {
    if (!tables.Tables()) {
        return false;
    }
    std::size_t found = 0;
    for (const auto& entry : *tables.Tables()) {
        // An entry with the id but no text is not counted, so one empty and one filled entry still
        // give 1. With two filled entries text holds the later one and the count of 2 returns
        // false, so callers must use text only after true.
        if (entry.Id == id && entry.Json) {
            text = entry.Json;
            ++found;
        }
    }
    return found == 1;
}

// Always returns false, so a failing check can set the message and leave in one statement.
bool Fail(std::string& error, std::string message) {
    error = "Buildable catalog: " + std::move(message);
    return false;
}

}  // namespace

bool BuildableCatalogAsset::TryLoad(std::string_view text, const DataTables::TableSetCatalog& tables,
                                    std::unique_ptr<BuildableCatalog>& catalog, std::string& error) {
    // Releases whatever catalog the caller passed in, even if the load then fails.
    catalog.reset();
    auto read = Json::Read(text);
    if (!read.Ok()) {
        return Fail(error, read.Detail);
    }
    CatalogJson json;
    std::string message;
    if (!Mapping::FromJsonValue(*read.Root, json, message)) {
        return Fail(error, message);
    }
    // Checked after the mapping, so a file whose members differ from this form fails on those
    // members before its version number is looked at.
    if (json.schemaVersion != SchemaVersion) {
        return Fail(error, "unsupported schemaVersion " + std::to_string(json.schemaVersion));
    }
    std::vector<std::shared_ptr<BuildableDefinition>> definitions;
    for (std::size_t i = 0; i < json.definitions.size(); ++i) {
        const auto& entry = json.definitions[i];
        const std::string where = "$.definitions[" + std::to_string(i) + "]";
        // The indexing further down, up to iconViewAngles[2] and iconOffset[1], relies on these
        // sizes.
        if (entry.iconViewAngles.size() != 3 || entry.iconOffset.size() != 2) {
            return Fail(error, where + ": iconViewAngles needs 3 numbers and iconOffset 2");
        }
        // Written as negated in-range tests so that NaN is refused too: every comparison with it
        // is false, and the negation turns that into a failure.
        if (!(entry.iconMargin >= 0.05F && entry.iconMargin <= 0.35F) ||
            !(entry.iconScale >= 0.5F && entry.iconScale <= 1.5F) || !(entry.previewHeightMeters >= 0.0F)) {
            return Fail(error, where + ": icon margin, icon scale or preview height out of range");
        }
        // Blank or repeated ids pass here; BuildableCatalog::Definitions raises an error for them
        // on first use.
        auto definition = std::make_shared<BuildableDefinition>(entry.definitionId, entry.prefab);
        definition->SetIcon(entry.icon);
        definition->SetIconSettings({entry.iconViewAngles[0], entry.iconViewAngles[1], entry.iconViewAngles[2]},
                                    entry.iconMargin, entry.iconScale, {entry.iconOffset[0], entry.iconOffset[1]});
        definition->SetPreviewHeightMeters(entry.previewHeightMeters);
        definitions.push_back(std::move(definition));
    }
    auto result = std::make_unique<BuildableCatalog>(json.name);
    // Pairs each optional table id with the setter for its text, so one loop serves all three
    // tables. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers.
    const std::pair<const std::optional<std::string>*, void (*)(BuildableCatalog&, DataTables::TableText)> bindings[] =
        {
            {&json.buildablesTable, [](BuildableCatalog& c, DataTables::TableText t) { c.BindJson(std::move(t)); }},
            {&json.expansionsTable,
             [](BuildableCatalog& c, DataTables::TableText t) { c.BindExpansionJson(std::move(t)); }},
            {&json.siteTable, [](BuildableCatalog& c, DataTables::TableText t) { c.BindSiteJson(std::move(t)); }},
        };
    for (const auto& [tableId, bind] : bindings) {
        // An omitted table is not an error at this point. If it is the expansions or site table,
        // ExpansionRules raises its missing binding error when first asked.
        if (!*tableId) {
            continue;
        }
        DataTables::TableText table;
        if (!FindTable(tables, **tableId, table)) {
            return Fail(error, "the balance tables hold no single table \"" + **tableId + "\"");
        }
        bind(*result, std::move(table));
    }
    std::vector<ConstructionGridAreaRules> regions;
    for (const auto& region : json.outdoorRegions) {
        regions.push_back(ToArea(region));
    }
    // The setters from here on can run in any order, as they only store values and nothing has
    // been resolved yet.
    result->SetOutdoorRegions(std::move(regions));
    result->SetStockroomArea(ToArea(json.stockroomArea));
    std::vector<FixedSceneFeature> features;
    for (const auto& feature : json.fixedFeatures) {
        features.push_back(FixedSceneFeature{feature.id, feature.minX, feature.maxX, feature.minZ, feature.maxZ});
    }
    result->SetFixedFeatures(std::move(features));
    result->SetMaterials(json.expansionWallMaterial, json.previewFrameMaterial);
    result->SetDefinitions(std::move(definitions));
    // Handed over last, so an early return above never leaves the caller with a half-filled
    // catalog.
    catalog = std::move(result);
    return true;
}

bool BuildableCatalogAsset::TryLoadFile(const std::filesystem::path& path, const DataTables::TableSetCatalog& tables,
                                        std::unique_ptr<BuildableCatalog>& catalog, std::string& error) {
    catalog.reset();
    // Binary mode passes the bytes to the parser without newline translation.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Streaming an empty file inserts no characters and sets the fail state, so an empty file is
    // reported as unreadable rather than as malformed JSON.
    if (!file || !(text << file.rdbuf())) {
        error = "Buildable catalog '" + path.string() + "' cannot be read.";
        return false;
    }
    // Errors from here on carry the prefix set by Fail and do not name the path.
    return TryLoad(text.str(), tables, catalog, error);
}

}  // namespace Quorvane::Pellowick::Construction::Shared

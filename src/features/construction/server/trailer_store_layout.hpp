#pragma once

// A preset full-level store: every expansion open, a fixed base of checkouts and stocked shelves, more shelves
// until every product of the catalog is on display with clear checkout queues, and extra box racks on request.
// The preset is never applied by the running game (its command 245 is answered as an unknown command type); it
// exists with its checks. What it needs of the scene templates and the product catalog comes through
// ITrailerContent. Failures raise InvalidOperationError with the texts below.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Server {

struct TrailerShelfTemplate {
    std::int32_t LaneCount = 0;
    std::int32_t StorageType = 0;
    std::function<bool(std::string_view productId)> Accepts;
};

struct TrailerProduct {
    std::string ProductId;
    std::int32_t StorageType = 0;
    bool HasUnitDisplay = true;
};

// The scene templates and products the preset is checked against.
class ITrailerContent {
public:
    virtual ~ITrailerContent() = default;
    virtual bool HasTemplate(std::string_view definitionId) const = 0;
    // The template's shelf fixture, or none when it has none.
    virtual std::optional<TrailerShelfTemplate> Shelf(std::string_view definitionId) const = 0;
    // Metres between the first two queue points of a checkout template, or none.
    virtual std::optional<float> QueueSpacingMeters(std::string_view definitionId) const = 0;
    // The product catalog, in its order.
    virtual const std::vector<TrailerProduct>& Products() const = 0;
};

struct TrailerStoreFixture {
    std::string DefinitionId;
    Shared::GridPoseDto Pose;
    std::vector<std::string> Products;  // one per lane; empty for a checkout

    // Same definition and area, same cells and turns.
    bool Matches(const Shared::BuildableInstanceDto& instance) const;
};

struct TrailerStoreLayout {
    static constexpr std::int32_t CheckoutWaitingPositions = 10;
    static constexpr float QueueClearanceMeters = 0.6F;
    static constexpr float CellSizeMeters = 0.5F;

    // The base layout with further shelves until every product is on display.
    static std::vector<TrailerStoreFixture> Create(Shared::BuildableCatalog& catalog, const ITrailerContent& content);
    // The first problem of the fixtures against the full store.
    static void Validate(Shared::BuildableCatalog& catalog, const ITrailerContent& content,
                         const std::vector<TrailerStoreFixture>& fixtures);
    // Poses of new box racks for at least `extraSlots` more slots, 9 per rack.
    static std::vector<Shared::GridPoseDto> PlanSupplyRacks(Shared::BuildableCatalog& catalog,
                                                            const Shared::ConstructionSnapshotDto& state,
                                                            std::int32_t extraSlots);
    // The buildings a preset leaves in place: begging stalls, racks and drone pads.
    static bool Preserve(const Shared::BuildableInstanceDto& instance);

    static std::vector<TrailerStoreFixture> CreateBaseLayout();
    static std::unordered_set<Shared::GridCell> QueueClearance(Shared::BuildableCatalog& catalog,
                                                               const ITrailerContent& content,
                                                               const std::vector<TrailerStoreFixture>& fixtures);
};

}  // namespace Quorvane::Pellowick::Construction::Server

#pragma once

// The window's icons: the ones the build drew from the balance tables (tools/icon-forge, into PWK_GAME_ICONS_DIR),
// read once per process, and where they go: each product's (its ProductDefinition icon, which the ordering,
// inventory and pricing rows, the cartons and the day summary show) and each event's (the day summary's forecast
// card, the status badge of the day's event). An icon whose file is missing is drawn in the window and said once.
// Main thread only.

#include <filesystem>
#include <string>
#include <vector>

#include "features/inventory/shared/product_catalog.hpp"
#include "presentation/icons/game_icons.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameIcons {
public:
    // Where the build drew the icons.
    static std::filesystem::path Directory();
    // The icons of the tables under `dataDirectory`/tables, read on the first call for that directory.
    static const Icons::IconSet& Set(const std::filesystem::path& dataDirectory);
    // Every product binding of the catalog gets its icon (a product without one keeps what it has).
    static void DressProducts(Features::Inventory::Shared::ProductCatalog& products, const Icons::IconSet& icons);

    struct EventIcon {
        std::string EventId;  // empty: the quiet day (no event forecast)
        std::shared_ptr<const Engine::Sprite> Icon;
    };
    // The icon of each special and random event of the tables, and the quiet day's under the empty id.
    static std::vector<EventIcon> EventIcons(const std::filesystem::path& dataDirectory);
};

}  // namespace Quorvane::Pellowick::Apps::Game

#pragma once

// The game's icons: one recipe per product of the "products" table (a tile in the product's colour with the first
// character of its name), per special event of the "store" table and per random event of the "randomEvents" table
// (a badge with the first character of its name), the coin of money texts, and the quiet day's badge (the day
// summary's card when no event is forecast, the empty event id). pellowick-icon-forge writes them as PNG files at
// build time; the window reads them back as sprites with IconSet.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/event_rows.hpp"
#include "content/data_tables/rows/product_rows.hpp"
#include "engine/ui/image.hpp"
#include "presentation/icons/icon_art.hpp"

namespace Quorvane::Pellowick::Icons {

struct GameIcons {
    static constexpr std::string_view CoinId = "coin";
    static constexpr std::string_view QuietDayId = "day.quiet";
    // The ids of the products' and the events' icons begin with these.
    static constexpr std::string_view ProductPrefix = "product/";
    static constexpr std::string_view EventPrefix = "event/";
    // The coin's colour: warm gold.
    static constexpr Engine::Vec4 CoinColour{0.98F, 0.78F, 0.24F, 1.0F};

    // One recipe per row, then the coin and the quiet day; ids are unique (a repeated id keeps its first recipe).
    static std::vector<IconRecipe> Recipes(const std::vector<Features::Inventory::Shared::ProductData>& products,
                                           const std::vector<DataTables::SpecialEventRuleData>& specialEvents,
                                           const std::vector<DataTables::RandomEventRuleData>& randomEvents);
    // The coin's recipe (a gold coin with the yuan sign), as Recipes gives it.
    static IconRecipe Coin();
    // The recipes of the tables in a directory (TableSetCatalog::FromDirectory); raises what the loader raises.
    static std::vector<IconRecipe> FromTables(const std::filesystem::path& tablesDirectory);
    // The id of a product's icon, of an event's (special or random; the empty id is the quiet day's).
    static std::string ProductIconId(std::string_view productId) {
        return std::string(ProductPrefix) + std::string(productId);
    }
    static std::string EventIconId(std::string_view eventId) {
        return eventId.empty() ? std::string(QuietDayId) : std::string(EventPrefix) + std::string(eventId);
    }
    // The file of an icon in its directory: its id with '/' as '_', then ".png".
    static std::string FileName(std::string_view id);
};

// The picture as PNG bytes; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const Engine::Texture2D& picture);

// The icons as sprites (each named by its id and showing its picture).
class IconSet {
public:
    IconSet() = default;
    // Each recipe's file from `directory`; a missing or unreadable file, or one of another size, is drawn here from
    // its recipe instead (counted by Drawn).
    static IconSet Load(const std::filesystem::path& directory, const std::vector<IconRecipe>& recipes);

    // The icon's sprite; null for an id without a recipe.
    std::shared_ptr<const Engine::Sprite> Find(std::string_view id) const;
    std::int32_t FromFiles() const noexcept { return _fromFiles; }
    std::int32_t Drawn() const noexcept { return _drawn; }

private:
    std::map<std::string, std::shared_ptr<const Engine::Sprite>, std::less<>> _sprites;
    std::int32_t _fromFiles = 0;
    std::int32_t _drawn = 0;
};

}  // namespace Quorvane::Pellowick::Icons

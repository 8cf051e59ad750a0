/*
 * Builds the list of icon recipes from the game's data tables and turns recipes into sprites, from
 * PNG files where they are usable and by drawing where they are not. Recipes and IconSet::Load are
 * tied by the recipe id: it names the sprite, it is the key Find looks up, and FileName derives
 * the file from it. EncodePng covers the opposite direction, from picture to file bytes.
 */
#include "presentation/icons/game_icons.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <set>
#include <span>

#include "content/data_tables/rows/store_balance_rows.hpp"
#include "content/data_tables/table_set_catalog.hpp"

namespace Quorvane::Pellowick::Icons {
namespace {

// Event badges: a saturated, mid-dark hue, so the white glyph and ring stand out.
constexpr float EventSaturation = 0.62F;
constexpr float EventValue = 0.72F;
constexpr Engine::Vec4 QuietDayColour{0.42F, 0.62F, 0.78F, 1.0F};
constexpr std::string_view QuietDayGlyph = "平";
constexpr std::string_view CoinSymbol = "¥";
constexpr std::string_view ThiefGlyph = "贼";

// Write callback for stb_image_write; context is the vector EncodePng passes in. It appends, so
// the result is right whether the data comes in one piece or several.
void AppendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The random events have no names in their table: each kind's glyph.
std::string RandomEventGlyph(const DataTables::RandomEventRuleData& rule) {
    switch (rule.Kind) {
        case DataTables::RandomEventKind::Thief:
            return std::string(ThiefGlyph);
    }
    // Reached by a kind without a case above, so its badge still carries a mark.
    return "!";
}

}  // namespace

std::vector<IconRecipe> GameIcons::Recipes(const std::vector<Features::Inventory::Shared::ProductData>& products,
                                           const std::vector<DataTables::SpecialEventRuleData>& specialEvents,
                                           const std::vector<DataTables::RandomEventRuleData>& randomEvents) {
    std::vector<IconRecipe> recipes;
    std::set<std::string, std::less<>> seen;
    const auto add = [&](IconRecipe recipe) {
        // The first recipe of an id wins, so the order of the loops below sets the priority: a
        // special and a random event sharing an EventId share one icon id, and the special event's
        // badge stays.
        if (seen.insert(recipe.Id).second) {
            recipes.push_back(std::move(recipe));
        }
    };
    for (const auto& product : products) {
        add({ProductIconId(product.ProductId), IconShape::Tile, ProductColour(product.ProductId),
             FirstCharacter(product.DisplayName)});
    }
    for (const auto& rule : specialEvents) {
        // The hue comes from the id, not the name, so renaming an event keeps its colour. An event
        // without a display name shows the first character of its id.
        add({EventIconId(rule.EventId), IconShape::Badge, HueColour(rule.EventId, EventSaturation, EventValue),
             FirstCharacter(rule.DisplayName.empty() ? rule.EventId : rule.DisplayName)});
    }
    for (const auto& rule : randomEvents) {
        add({EventIconId(rule.EventId), IconShape::Badge, HueColour(rule.EventId, EventSaturation, EventValue),
             RandomEventGlyph(rule)});
    }
    add(Coin());
    add({std::string(QuietDayId), IconShape::Badge, QuietDayColour, std::string(QuietDayGlyph)});
    return recipes;
}

IconRecipe GameIcons::Coin() {
    return {std::string(CoinId), IconShape::Coin, CoinColour, std::string(CoinSymbol)};
}

std::vector<IconRecipe> GameIcons::FromTables(const std::filesystem::path& tablesDirectory) {
    const auto tables = DataTables::TableSetCatalog::FromDirectory(tablesDirectory);
    // Special events are read from the first row of this table only; an empty table yields none,
    // and the other icons are still made.
    const auto store = tables.Load<DataTables::StoreBalanceData>("store");
    return Recipes(tables.Load<Features::Inventory::Shared::ProductData>("products"),
                   store.empty() ? std::vector<DataTables::SpecialEventRuleData>() : store.front().SpecialEvents,
                   tables.Load<DataTables::RandomEventRuleData>("randomEvents"));
}

// Turns "product/apple" into "product_apple.png", so all icons lie in one flat directory. Ids that
// differ only in '/' against '_' would share a file. Load looks files up by this name, so whatever
// writes them must use it too.
std::string GameIcons::FileName(std::string_view id) {
    std::string name(id);
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".png";
}

std::vector<std::uint8_t> EncodePng(const Engine::Texture2D& picture) {
    std::vector<std::uint8_t> out;
    // Four channels with a row stride of width * 4: the pixels are passed as tightly packed rows.
    if (stbi_write_png_to_func(AppendBytes, &out, picture.Width(), picture.Height(), 4, picture.Pixels().data(),
                               picture.Width() * 4) == 0) {
        // Drops bytes that may already have arrived, so an empty result reliably means failure.
        out.clear();
    }
    return out;
}

// Each recipe ends up with a picture, so a missing directory only means that all icons are drawn,
// and the two counters add up to the number of recipes.
IconSet IconSet::Load(const std::filesystem::path& directory, const std::vector<IconRecipe>& recipes) {
    IconSet set;
    for (const auto& recipe : recipes) {
        std::shared_ptr<Engine::Texture2D> picture;
        std::ifstream in(directory / GameIcons::FileName(recipe.Id), std::ios::binary);
        if (in) {
            // The extra parentheses around the first iterator keep this from being parsed as a
            // function declaration.
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto decoded = Engine::DecodeImage(std::as_bytes(std::span(bytes)));
            // A picture of another size is refused, so file and drawn icons can be swapped without
            // changing the layout.
            if (decoded.Image && decoded.Image->Width() == IconPixels && decoded.Image->Height() == IconPixels) {
                picture = std::move(decoded.Image);
            }
        }
        if (picture) {
            ++set._fromFiles;
        } else {
            picture = RenderIcon(recipe);
            ++set._drawn;
        }
        // Emplace keeps the first sprite of a repeated id, although both would be counted; lists
        // from GameIcons::Recipes have no repeats.
        set._sprites.emplace(recipe.Id, std::make_shared<const Engine::Sprite>(recipe.Id, std::move(picture)));
    }
    return set;
}

std::shared_ptr<const Engine::Sprite> IconSet::Find(std::string_view id) const {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    const auto found = _sprites.find(id);
    return found == _sprites.end() ? nullptr : found->second;
}

}  // namespace Quorvane::Pellowick::Icons

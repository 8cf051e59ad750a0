/*
 * Loads the icons of a data directory once, keeps them for the life of the process, and hands them
 * out as a set, as a list for events, or onto product bindings. Set and EventIcons both go through
 * Load, so whichever is called first does the reading.
 */
#include "platform/game_icons.hpp"

#include <cstdio>
#include <exception>
#include <map>

namespace Quorvane::Pellowick::Apps::Game {
namespace {

struct Loaded {
    Icons::IconSet Set;
    std::vector<GameIcons::EventIcon> Events;
};

// The key is the path as written, so two spellings of one directory load twice. Map entries do not
// move when others are added, which keeps references returned earlier valid.
const Loaded& Load(const std::filesystem::path& dataDirectory) {
    static std::map<std::filesystem::path, Loaded> loaded;
    if (const auto found = loaded.find(dataDirectory); found != loaded.end()) {
        return found->second;
    }
    std::vector<Icons::IconRecipe> recipes;
    try {
        // When this throws, recipes stays empty and the entry is stored all the same, so the
        // tables are not tried again.
        recipes = Icons::GameIcons::FromTables(dataDirectory / "tables");
    } catch (const std::exception& error) {
        // The store's own load refuses such tables with the reason; the window only goes without icons.
        std::fprintf(stderr, "pellowick-game: no icons for the tables in %s: %s\n", dataDirectory.c_str(),
                     error.what());
    }
    Loaded entry;
    entry.Set = Icons::IconSet::Load(GameIcons::Directory(), recipes);
    if (entry.Set.Drawn() > 0) {
        std::fprintf(stderr, "pellowick-game: %d icons were not found in %s and are drawn in the window\n",
                     entry.Set.Drawn(), GameIcons::Directory().c_str());
    }
    constexpr std::string_view prefix = Icons::GameIcons::EventPrefix;
    for (const auto& recipe : recipes) {
        if (recipe.Id.starts_with(prefix)) {
            // The event's id is what follows the prefix.
            entry.Events.push_back({recipe.Id.substr(prefix.size()), entry.Set.Find(recipe.Id)});
        } else if (recipe.Id == Icons::GameIcons::QuietDayId) {
            entry.Events.push_back({std::string(), entry.Set.Find(recipe.Id)});
        }
    }
    return loaded.emplace(dataDirectory, std::move(entry)).first->second;
}

}  // namespace

std::filesystem::path GameIcons::Directory() {
#ifdef PWK_GAME_ICONS_DIR
    return PWK_GAME_ICONS_DIR;
#else
    return "icons";
#endif
}

const Icons::IconSet& GameIcons::Set(const std::filesystem::path& dataDirectory) {
    return Load(dataDirectory).Set;
}

void GameIcons::DressProducts(Features::Inventory::Shared::ProductCatalog& products, const Icons::IconSet& icons) {
    for (const auto& binding : products.Bindings()) {
        // A null icon is skipped, so it cannot replace the one the binding has.
        if (auto icon = icons.Find(Icons::GameIcons::ProductIconId(binding->ProductId()))) {
            binding->SetIcon(std::move(icon));
        }
    }
}

// Returns a copy of the list; the icons themselves are shared.
std::vector<GameIcons::EventIcon> GameIcons::EventIcons(const std::filesystem::path& dataDirectory) {
    return Load(dataDirectory).Events;
}

}  // namespace Quorvane::Pellowick::Apps::Game

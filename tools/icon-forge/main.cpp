// pellowick-icon-forge TABLES DIRECTORY
//
// Draws every one of the game's icons from its recipe (presentation/icons/game_icons.hpp: the products, the
// special and random events of the balance tables in TABLES, the coin) and writes it to DIRECTORY as a PNG file.
// The build runs it into the build tree; the window reads the files. A file whose bytes are already those of its
// recipe is left alone, so a rebuild touches nothing.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/ui/font_file.hpp"
#include "presentation/icons/game_icons.hpp"

namespace {

using namespace Quorvane::Pellowick::Icons;

bool SameBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<char> existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return existing.size() == bytes.size() &&
           std::equal(existing.begin(), existing.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pellowick-icon-forge TABLES DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path tables = argv[1];
    const std::filesystem::path directory = argv[2];
    if (Quorvane::Pellowick::Engine::UiFontFile() == nullptr) {
        // Icons without their glyphs would be written as if they were whole.
        std::fprintf(stderr, "pellowick-icon-forge: the UI font cannot be read\n");
        return 1;
    }
    std::vector<IconRecipe> recipes;
    try {
        recipes = GameIcons::FromTables(tables);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-icon-forge: %s: %s\n", tables.c_str(), error.what());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "pellowick-icon-forge: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    int written = 0;
    for (const IconRecipe& recipe : recipes) {
        const auto bytes = EncodePng(*RenderIcon(recipe));
        if (bytes.empty()) {
            std::fprintf(stderr, "pellowick-icon-forge: cannot encode %s\n", recipe.Id.c_str());
            return 1;
        }
        const auto path = directory / GameIcons::FileName(recipe.Id);
        if (SameBytes(path, bytes)) {
            continue;
        }
        const auto temporary = directory / (GameIcons::FileName(recipe.Id) + ".tmp");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "pellowick-icon-forge: cannot write %s\n", temporary.c_str());
                return 1;
            }
        }
        std::filesystem::rename(temporary, path, error);
        if (error) {
            std::fprintf(stderr, "pellowick-icon-forge: %s: %s\n", path.c_str(), error.message().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("pellowick-icon-forge: %zu icons in %s (%d written)\n", recipes.size(), directory.c_str(), written);
    return 0;
}

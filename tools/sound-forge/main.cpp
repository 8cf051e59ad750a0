// pellowick-sound-forge DIRECTORY
//
// Renders every one of the game's sounds from its recipe (presentation/audio/game_sounds.cpp) and writes it to
// DIRECTORY as <sound id>.wav (16-bit mono). The build runs it into the build tree; the window reads the files.
// A file whose bytes are already those of its recipe is left alone, so a rebuild touches nothing.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "presentation/audio/game_sounds.hpp"

namespace {

using namespace Quorvane::Pellowick::Audio;

bool SameBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<char> existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return existing.size() == bytes.size() && std::equal(existing.begin(), existing.end(), bytes.begin(),
                                                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellowick-sound-forge DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "pellowick-sound-forge: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    int written = 0;
    for (const SoundRecipe& recipe : GameSounds::Recipes()) {
        const auto bytes = EncodeWav(RenderSound(recipe, GameSounds::SampleRate), GameSounds::SampleRate);
        const auto path = directory / (recipe.Id + ".wav");
        if (SameBytes(path, bytes)) {
            continue;
        }
        const auto temporary = directory / (recipe.Id + ".wav.tmp");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "pellowick-sound-forge: cannot write %s\n", temporary.c_str());
                return 1;
            }
        }
        std::filesystem::rename(temporary, path, error);
        if (error) {
            std::fprintf(stderr, "pellowick-sound-forge: %s: %s\n", path.c_str(), error.message().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("pellowick-sound-forge: %zu sounds in %s (%d written)\n", GameSounds::Recipes().size(),
                directory.c_str(), written);
    return 0;
}

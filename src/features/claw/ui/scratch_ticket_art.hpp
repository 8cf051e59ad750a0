#pragma once

// The art of a scratch ticket: nine symbol pictures, three prize rows with their labels and win marks, and the
// scratch foil whose coverage is a mask picture ("_BaseMap" and "_MaskTex" of each renderer's own material; a
// symbol's picture is its material's main texture as well, the one the engine's lit shader draws).

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Engine {
class Renderer;
class SceneObject;
class TextLabel;
class Texture;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Lottery::Client {

class ScratchTicketArt {
public:
    Engine::Renderer* Foil = nullptr;
    std::vector<Engine::Renderer*> Symbols;  // nine
    std::vector<Engine::TextLabel*> Labels;  // three
    std::vector<Engine::SceneObject*> Rows;  // three winning-row marks

    // ArgumentError "Nine symbols required." ("symbols"), "Three labels required." ("prizeLabels"), "Three row
    // flags required." ("winningRows"); InvalidOperationError "Scratch ticket art bindings are incomplete.",
    // "Missing symbol renderer or texture.", "Missing row art binding.".
    void Present(const std::vector<std::shared_ptr<Engine::Texture>>& symbols,
                 const std::vector<std::optional<std::string>>& prizeLabels, const std::vector<bool>& winningRows,
                 std::shared_ptr<Engine::Texture> coverage);
    // None shows plain white. InvalidOperationError "Missing foil renderer.".
    void SetCoverage(std::shared_ptr<Engine::Texture> coverage);
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client

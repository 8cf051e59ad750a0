/*
 * Fills an already bound scratch ticket with one ticket's pictures, labels, win marks and foil
 * mask. Present checks its arguments, then the bindings, and only then writes, so a failed check
 * leaves the ticket as it was. It ends in SetCoverage, which can also be called alone to change
 * the mask without touching the rest.
 */
#include "features/claw/ui/scratch_ticket_art.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

namespace {

// The single white texel is built on the first call and shared by later ones; a function-local
// static is initialised once even when calls overlap.
std::shared_ptr<Engine::Texture> White() {
    static const auto white = std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    return white;
}

}  // namespace

void ScratchTicketArt::Present(const std::vector<std::shared_ptr<Engine::Texture>>& symbols,
                               const std::vector<std::optional<std::string>>& prizeLabels,
                               const std::vector<bool>& winningRows, std::shared_ptr<Engine::Texture> coverage) {
    if (symbols.size() != 9) {
        throw Foundation::ArgumentError("Nine symbols required.", "symbols");
    }
    if (prizeLabels.size() != 3) {
        throw Foundation::ArgumentError("Three labels required.", "prizeLabels");
    }
    if (winningRows.size() != 3) {
        throw Foundation::ArgumentError("Three row flags required.", "winningRows");
    }
    if (Foil == nullptr || Symbols.size() != 9 || Labels.size() != 3 || Rows.size() != 3) {
        throw Foundation::InvalidOperationError("Scratch ticket art bindings are incomplete.");
    }
    // Renderer and picture are checked in pairs over all nine slots before the first material
    // changes, so a null in slot 8 cannot leave slots 0 to 7 with new pictures.
    for (std::size_t i = 0; i < 9; ++i) {
        if (Symbols[i] == nullptr || !symbols[i]) {
            throw Foundation::InvalidOperationError("Missing symbol renderer or texture.");
        }
    }
    if (std::any_of(Labels.begin(), Labels.end(), [](auto* l) { return l == nullptr; }) ||
        std::any_of(Rows.begin(), Rows.end(), [](auto* r) { return r == nullptr; })) {
        throw Foundation::InvalidOperationError("Missing row art binding.");
    }
    // The picture goes to the engine's main texture too, which the lit shader draws.
    for (std::size_t i = 0; i < 9; ++i) {
        auto material = Symbols[i]->InstanceMaterial();
        material->SetTexture("_BaseMap", symbols[i]);
        material->SetTexture(Engine::Material::MainTextureProperty, symbols[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // A missing label is written as empty text, which clears whatever an earlier ticket left
        // in that row.
        Labels[i]->SetText(prizeLabels[i].value_or(""));
        Rows[i]->SetActive(winningRows[i]);
    }
    SetCoverage(std::move(coverage));
}

void ScratchTicketArt::SetCoverage(std::shared_ptr<Engine::Texture> coverage) {
    if (Foil == nullptr) {
        throw Foundation::InvalidOperationError("Missing foil renderer.");
    }
    // The condition is evaluated before the move, so the null test sees the original pointer.
    Foil->InstanceMaterial()->SetTexture("_MaskTex", coverage ? std::move(coverage) : White());
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client

/*
 * Derives a material and a painted texture from the renderers under a closed carton visual. Build
 * tallies how many renderers use each material, takes a body and a trim colour from the result,
 * and passes both to Paint, which fills a byte buffer through Put. The texture then goes onto a
 * white copy of the body material, so the source material keeps its own colour and texture.
 */
#include "features/inventory/ui/delivery/delivery_carton_skin.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

namespace {

// A material without a colour value counts as white.
Engine::Vec4 ColorOf(const Engine::Material& material) {
    return material.GetColor(Engine::Material::ColorProperty).value_or(Engine::Vec4(1.0f));
}

void Put(std::vector<std::uint8_t>& pixels, std::int32_t x, std::int32_t yFromBottom, Engine::Vec4 color) {
    // Rows are stored top first, so a row counted from the bottom is mirrored: 30 lands in stored
    // row 1.
    const auto row = DeliveryCartonSkin::Size - 1 - yFromBottom;
    const auto at = static_cast<std::size_t>((row * DeliveryCartonSkin::Size + x) * 4);
    for (int channel = 0; channel < 4; ++channel) {
        const float value = std::clamp(color[channel], 0.0f, 1.0f);
        pixels[at + static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(std::lround(value * 255.0f));
    }
}

}  // namespace

DeliveryCartonSkin DeliveryCartonSkin::Build(const Engine::SceneObject& closedVisual) {
    std::vector<std::shared_ptr<Engine::Material>> order;
    std::vector<std::int32_t> counts;
    for (auto* renderer : closedVisual.GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        // The set is per renderer, so a material filling several slots of one renderer adds one to
        // its count, not several.
        std::set<const Engine::Material*> seen;
        for (const auto& material : renderer->SharedMaterials()) {
            if (material == nullptr || !seen.insert(material.get()).second) {
                continue;
            }
            const auto found = std::find(order.begin(), order.end(), material);
            if (found == order.end()) {
                order.push_back(material);
                counts.push_back(1);
            } else {
                ++counts[static_cast<std::size_t>(found - order.begin())];
            }
        }
    }
    if (order.empty()) {
        throw Foundation::InvalidOperationError("Delivery carton template has no closed carton material.");
    }
    std::size_t body = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
        // The strict comparison leaves a tie with the material found first.
        if (counts[i] > counts[body]) {
            body = i;
        }
    }
    const Engine::Vec4 bodyColor = ColorOf(*order[body]);
    // Used when the body is the sole material: each channel moves a quarter of the way to 1, so
    // 0.6 becomes 0.7.
    Engine::Vec4 trimColor = bodyColor + (Engine::Vec4(1.0f) - bodyColor) * 0.25f;
    for (std::size_t i = order.size(); i-- > 0;) {
        if (i != body) {
            trimColor = ColorOf(*order[i]);
            break;
        }
    }
    DeliveryCartonSkin skin;
    skin.Skin = Paint(bodyColor, trimColor);
    skin.Cardboard = order[body]->Clone("Batched closed cartons");
    // The body colour is already in the painted pixels, so the copy's own colour is set to white.
    skin.Cardboard->SetColor(Engine::Material::ColorProperty, Engine::Vec4(1.0f));
    skin.Cardboard->SetTexture(Engine::Material::MainTextureProperty, skin.Skin);
    return skin;
}

std::shared_ptr<Engine::Texture2D> DeliveryCartonSkin::Paint(Engine::Vec4 body, Engine::Vec4 trim) {
    // Alpha moves towards opaque instead of darkening: 0.5 becomes 0.65.
    const Engine::Vec4 dark(body.r * 0.7f, body.g * 0.7f, body.b * 0.7f, body.a + (1.0f - body.a) * 0.3f);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Size * Size * 4));
    for (std::int32_t y = 0; y < Size; ++y) {
        for (std::int32_t x = 0; x < Size; ++x) {
            if (y == 30) {
                Put(pixels, x, y, dark);
            } else if (y % 2 == 0 && x >= 14 && x <= 17) {
                Put(pixels, x, y, trim);
            } else {
                Put(pixels, x, y, body);
            }
        }
    }
    return std::make_shared<Engine::Texture2D>(Size, Size, std::move(pixels));
}

}  // namespace Quorvane::Pellowick::Session::Inventory

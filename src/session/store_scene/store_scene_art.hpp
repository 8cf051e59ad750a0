#pragma once

// Our simple art for the store's furniture: flat lit materials and solid boxes, and a coloured carton per product
// as its unit model where the catalog has none.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneArt {
    std::shared_ptr<Engine::Material> ShelfFrame;
    std::shared_ptr<Engine::Material> FridgeFrame;
    std::shared_ptr<Engine::Material> ShelfBoard;
    std::shared_ptr<Engine::Material> Panel;
    std::shared_ptr<Engine::Material> OpenButton;
    std::shared_ptr<Engine::Material> CloseButton;
    std::shared_ptr<Engine::Material> Bin;
    std::shared_ptr<Engine::Material> Rack;
    std::shared_ptr<Engine::Material> Marking;

    static StoreSceneArt Create();

    // A box of `size` centred at `center` under `parent`, optionally with a box collider on the default layer.
    static Engine::SceneObject& Box(Engine::SceneObject& parent, std::string name, Engine::Vec3 center,
                                    Engine::Vec3 size, const std::shared_ptr<Engine::Material>& material,
                                    bool collider);
};

// A product carton's size in metres (a box on the handcart or under a drone is drawn at this size, scaled).
inline constexpr Engine::Vec3 CartonSize{0.5F, 0.36F, 0.36F};

// Gives every product binding a small carton in a colour of its own as its unit model.
void DressProducts(Features::Inventory::Shared::ProductCatalog& products);

}  // namespace Quorvane::Pellowick::Session::StoreScene

#pragma once

// A carton's own printed labels: the product's label square on the carton's front, back, left, right and top,
// cut from a label sheet (one picture of every product's label, each product's cell a uv rectangle of it). The
// box shows them while it is not on the delivery stack, whose printed labels stand in for them there
// (ProductBoxEntity::SetDeliveryStack), and names the product whenever its presentation refreshes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class CartonLabelFaces final : public Engine::Component {
public:
    // The product's cell of the sheet as (x, y, width, height) in uv; false for a product without a label.
    using CellLookup = std::function<bool(std::string_view productId, Engine::Vec4& cell)>;

    // Half the side of a label square, and how far it stands off the carton's faces, in metres.
    static constexpr float HalfSide = 0.11f;
    static constexpr float Inset = 0.002f;

    // The sheet's material and cells, and the carton's size in this object's local units (centred on it).
    // ArgumentNullError "material" / "cells".
    void Configure(std::shared_ptr<Engine::Material> material, CellLookup cells, Engine::Vec3 cartonSize);
    // Shows the product's label on the faces; a product without a cell (or an empty id) shows none.
    void ShowProduct(std::string_view productId);
    // Hides the labels (false) or shows them again.
    void SetShown(bool shown);

    const std::string& ProductId() const noexcept { return _productId; }
    // The labels are drawn now: shown, with a product that has a cell.
    bool Drawn() const noexcept;
    // The cell the faces show, (0, 0, 0, 0) without one.
    Engine::Vec4 Cell() const noexcept { return _cell; }
    // The faces' renderer (made by Configure), or null.
    Engine::MeshRenderer* Renderer() const noexcept { return _renderer.Get(); }

private:
    void Apply();

    std::shared_ptr<Engine::Material> _material;
    CellLookup _cells;
    Engine::Vec3 _size{1.0f};
    std::shared_ptr<Engine::Mesh> _mesh;
    Engine::ObjectRef<Engine::MeshRenderer> _renderer;
    std::string _productId;
    Engine::Vec4 _cell{0.0f};
    bool _hasCell = false;
    bool _shown = true;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client

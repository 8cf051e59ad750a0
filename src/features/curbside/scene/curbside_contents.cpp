// The packed units in the carton (CurbsideContents).

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/curbside/scene/curbside_presentation.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

using Shared::CurbsideState;

// Cells run four to a row along x, then along z. Cell 0 is at (-0.2925, 0.208, -0.134) and cell 5,
// column 1 of row 1, at (-0.0975, 0.208, 0.134). Cells 0 to 7 are centred on the parent's origin.
Engine::Vec3 CurbsideContents::CellCentre(std::int32_t cell) {
    return {(static_cast<float>(cell % 4) - 1.5f) * 0.195f, 0.208f, (static_cast<float>(cell / 4) - 0.5f) * 0.268f};
}

// Returns -1 for an unknown key, which Present uses to tell which units still need a visual.
std::int32_t CurbsideContents::CellOf(std::string_view key) const {
    for (const auto& unit : _units) {
        if (unit.Key == key) {
            return unit.Cell;
        }
    }
    return -1;
}

Engine::SceneObject* CurbsideContents::UnitVisual(std::string_view key) const {
    for (const auto& unit : _units) {
        if (unit.Key == key) {
            return unit.Visual.Get();
        }
    }
    return nullptr;
}

void CurbsideContents::Present(Engine::SceneObject* parent, const CurbsideState& state,
                               Inventory::Shared::ProductCatalog* products, std::optional<Engine::Vec3> packSource,
                               float delta) {
    if (parent != _parent.Get() || state.Serial != _serial) {
        Dispose();
        _parent = parent;
        _serial = state.Serial;
        // After a rebuild the units already packed appear in their cells instead of all flying in
        // from the source.
        packSource.reset();
    }
    // Tested after the block above, so changing from a live parent to null still removes the old
    // visuals.
    if (parent == nullptr) {
        return;
    }
    std::vector<std::string> wanted;
    for (const auto& line : state.Lines) {
        for (std::int32_t n = 0; n < line.Packed; ++n) {
            // The key numbers the units within a product: two packed units of "a" are "a.0" and
            // "a.1", and dropping to one removes only "a.1".
            wanted.push_back(line.ProductId + "." + std::to_string(n));
        }
    }
    // Runs backwards so that an erase does not shift the entries still to be visited.
    for (auto i = _units.size(); i-- > 0;) {
        if (std::find(wanted.begin(), wanted.end(), _units[i].Key) == wanted.end()) {
            if (auto* visual = _units[i].Visual.Get()) {
                visual->Destroy();
            }
            _units.erase(_units.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const auto& line : state.Lines) {
        for (std::int32_t n = 0; n < line.Packed; ++n) {
            const auto key = line.ProductId + "." + std::to_string(n);
            if (CellOf(key) >= 0) {
                continue;
            }
            std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
            if (products == nullptr || !products->TryGet(line.ProductId, product) || !product ||
                !product->UnitDisplayModel()) {
                return;  // nothing more this frame
            }
            std::int32_t cell = 0;
            // Takes the lowest free cell. With 0 and 2 occupied the new unit gets 1, and the
            // others stay where they are.
            while (std::any_of(_units.begin(), _units.end(), [cell](const Unit& u) { return u.Cell == cell; })) {
                ++cell;
            }
            auto& visual = parent->GetEngine().Instantiate(*product->UnitDisplayModel(), parent->GetTransform());
            visual.GetTransform().SetLocalPositionAndRotation(CellCentre(cell), Engine::IdentityRotation());
            // Without a source the flight time is 0, so the loop below leaves the unit at its
            // cell.
            Unit unit{key, Engine::ObjectRef<Engine::SceneObject>(&visual), cell,
                      packSource ? *packSource : visual.GetTransform().Position(), packSource ? FlightSeconds : 0.0f};
            _units.push_back(std::move(unit));
        }
    }
    for (auto& unit : _units) {
        auto* visual = unit.Visual.Get();
        if (visual == nullptr || unit.Flight <= 0.0f) {
            continue;
        }
        unit.Flight = std::max(0.0f, unit.Flight - delta);
        const float t = std::clamp(1.0f - unit.Flight / FlightSeconds, 0.0f, 1.0f);
        // Worked out anew on each call, so the flight still ends in the cell if the carton moves
        // meanwhile.
        const auto target = parent->GetTransform().TransformPoint(CellCentre(unit.Cell));
        // A straight line plus a hump: the extra height is 0 at both ends and 0.3 at t = 0.5.
        visual->GetTransform().SetPosition(unit.Origin + (target - unit.Origin) * t +
                                           Engine::Vec3(0.0f, 0.3f * std::sin(t * 3.14159265f), 0.0f));
    }
}

void CurbsideContents::Dispose() {
    for (auto& unit : _units) {
        if (auto* visual = unit.Visual.Get()) {
            visual->Destroy();
        }
    }
    _units.clear();
    // Clearing the parent makes the next Present with a live one start afresh.
    _parent = nullptr;
    _serial = -1;
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client

#pragma once

// The business board "[BusinessBoard]" on the shop's west wall, north of the utility room's doorway: a wooden
// backing with the business tree's blackboard in front of it (BuildBusinessGrowthBoard: its world-space canvas
// carrying the tree page and a "离开" button), a trigger volume the interaction aims at ("经营黑板", "经营树") and
// the BusinessGrowthBoard the store day's business growth wiring binds. The base room's west wall never opens to an
// expansion, so the board always hangs on a wall. Nothing of it is solid.

#include <string_view>

#include "content/data_tables/rows/progression_rows.hpp"
#include "engine/core/scene.hpp"
#include "features/progression/board/business_growth_board.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneBusinessBoard {
    static constexpr std::string_view TargetId = "store.business-board";
    // The board's centre, 5 cm in front of the west wall's inner face (x -11.75), its face turned east (+x).
    static constexpr Engine::Vec3 Position{-11.7F, 1.75F, -1.5F};
    static constexpr float ReachMeters = 3.0F;

    Engine::SceneObject* Root = nullptr;
    Features::BusinessGrowth::Client::BusinessGrowthBoard* Board = nullptr;

    // Nothing (both null) for a store whose business tree is off; the tree rules' ArgumentErrors for a record they
    // refuse.
    static StoreSceneBusinessBoard Build(Engine::Scene scene, const DataTables::BusinessGrowthData& growth);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene

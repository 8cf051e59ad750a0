#pragma once

// A store scene built from the packaged content over a construction replica the test fills: `Apply` replaces the
// replica's buildings (a new revision each time), `Building` makes one placed building at a cell and quarter turn.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene::Testing {

class StoreSceneWithBuildingsTest : public Engine::Testing::EngineTest {
protected:
    // withCatalog: the scene also gets the packaged buildable catalog (racks need it for their slots).
    explicit StoreSceneWithBuildingsTest(bool withCatalog = false) : _withCatalog(withCatalog) {}

    void SetUp() override {
        EngineTest::SetUp();
        auto content = packaged.Content();
        content.Construction = replica;
        if (_withCatalog) {
            // The packaged catalog, owned by the fixture.
            content.Buildables = std::shared_ptr<Construction::Shared::BuildableCatalog>(
                packaged.Buildables.get(), [](Construction::Shared::BuildableCatalog*) {});
        }
        Apply({});
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), content);
    }

    void Apply(std::vector<Construction::Shared::BuildableInstanceDto> instances) {
        Construction::Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Construction::Shared::StoreExpansionProgress{1, 0, 0, false, std::nullopt};
        snapshot.Revision = ++revision;
        snapshot.Instances = std::move(instances);
        replica->ApplySnapshot(&snapshot);
    }

    static Construction::Shared::BuildableInstanceDto Building(std::string id, std::string_view definition,
                                                               std::string_view area, std::int32_t x, std::int32_t z,
                                                               std::int32_t turns) {
        return {std::move(id), std::string(definition),
                Construction::Shared::GridPoseDto(std::string(area), x, z, turns)};
    }

    PackagedStoreContent packaged;
    std::shared_ptr<Construction::Client::ConstructionReplica> replica =
        std::make_shared<Construction::Client::ConstructionReplica>();
    std::uint32_t revision = 0;
    std::unique_ptr<StoreScene> store;

private:
    bool _withCatalog;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene::Testing

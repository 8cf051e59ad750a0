#pragma once

// A crowded store room whose host has bound the store's scene (its shelves, counter and walkable floor), so its
// customers walk, shop and queue, with the host's player standing at the counter; and the commit batches its host
// sent, decoded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/protocol/command_messages.hpp"
#include "core/protocol/wire_codec.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "session/store_room/store_room_crowded_content_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom::Testing {

// The room with one guest and a tapped host, over the crowded content, saving into `directory`; the engine's
// active scene holds the store and outlives the room.
class CrowdedSceneRoom {
public:
    CrowdedSceneRoom(Engine::EngineInstance& engine, const std::filesystem::path& directory)
        : _engine(engine),
          _scene(BuildStoreRoomScene(engine.Scenes().ActiveScene(), Crowded())),
          _room(Crowded(), Settings(directory), true),
          _places(PlacesOf(*_scene)) {
        _room.Join();  // the host's commits go out to a guest
        auto motion = MotionOf(*_scene);
        motion.Customers = _scene->Customers;
        motion.Player = &_player;
        Host().BindScene(_engine, _engine.Scenes().ActiveScene(), motion);
        _actions = std::make_unique<StoreRoomPlayerActions>(Host(), _places);
    }

    StoreRoomDevice& Host() { return *_room.Host; }
    Room& TheRoom() { return _room; }
    StoreRoomPlayerActions& Actions() { return *_actions; }
    StoreScene::StoreScene& Scene() { return *_scene; }
    const StoreRoomPlayerPlaces& Places() const { return _places; }

    // Steps the room until `done` (false after `seconds`): each frame the player's pose at the cashier's stand, a
    // frame of the engine and the player's tick.
    bool Until(const std::function<bool()>& done, double seconds) {
        return _room.StepUntil(
            [&] {
                _now += FrameSeconds;
                _actions->Tick(_now, _places.Cashier, 180.0f);
                _engine.Step(FrameSeconds);
                _player.Ticked.Raise(static_cast<float>(FrameSeconds));
                return done();
            },
            seconds);
    }

    // Waits for the counter, prices the packaged products and opens the day.
    void OpenTheDay() {
        auto* counter = _scene->Counter->GetComponent<Features::Customers::Client::CheckoutStationTestController>();
        ASSERT_TRUE(Until([&] { return counter->Mode().IsRuntimeReady(); }, 20.0));
        PriceThePackagedProducts(Host());
        ASSERT_TRUE(Host().Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
        ASSERT_TRUE(Until(
            [&] {
                return Host().Store()->Replica()->Capture().Phase == Features::StoreDay::Shared::StoreDayPhase::Open;
            },
            20.0));
    }

private:
    static StoreRoomSettings Settings(const std::filesystem::path& directory) {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.SaveDirectory = directory;
        settings.SaveProtection = TestSaveProtection();
        return settings;
    }

    Engine::EngineInstance& _engine;
    std::unique_ptr<StoreScene::StoreScene> _scene;
    TickingPlayer _player;  // the host holds it until the room stops
    Room _room;
    StoreRoomPlayerPlaces _places;
    std::unique_ptr<StoreRoomPlayerActions> _actions;
    double _now = 0.0;
};

// The commit batches the host's tap saw it send from envelope `from` on, in order: those for `receiver` (sent to
// every player or to it), or every batch when `receiver` is empty.
inline std::vector<Networking::Protocol::CommitBatchMessage> SentCommitBatches(
    const Runtime::Testing::WireTapTransport& tap, std::size_t from, const std::string& receiver = {}) {
    std::vector<Networking::Protocol::CommitBatchMessage> batches;
    const auto& sent = tap.SentEnvelopes();
    for (std::size_t i = from; i < sent.size(); ++i) {
        const auto& receivers = sent[i].Receivers;
        if (!receiver.empty() && !receivers.empty() &&
            std::find(receivers.begin(), receivers.end(), receiver) == receivers.end()) {
            continue;
        }
        std::optional<Networking::Protocol::CommitBatchMessage> batch;
        if (sent[i].Envelope.Kind == Networking::Protocol::WireMessageKind::CommitBatch &&
            Networking::Protocol::JsonWireCodec().TryDecodePayload(sent[i].Envelope.Payload, batch).Success() &&
            batch) {
            batches.push_back(std::move(*batch));
        }
    }
    return batches;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom::Testing

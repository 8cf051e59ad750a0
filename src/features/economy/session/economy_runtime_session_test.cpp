/*
 * Tests how a session picks its starting state, completes a saved store, sets up the host
 * authority once and registers its replica. The sessions work on real registries and a real server
 * entry, but no runtime composition is built, so Bind is exercised only with null. Each test
 * creates its own session, so their order does not matter.
 */
#include "features/economy/session/economy_runtime_session.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Session::Economy {
namespace {

using Features::Economy::Shared::EconomyCurrencyId;
using Features::Economy::Shared::EconomyStoreSaveDto;
using Features::Economy::Shared::ProductPriceDto;

// Builds a store in which only the Primary balance, the prices and the state revision vary;
// Secondary stays 0.
EconomyStoreSaveDto State(std::int64_t primary, std::vector<ProductPriceDto> prices, std::uint32_t revision = 0) {
    EconomyStoreSaveDto state;
    state.Balances = {{EconomyCurrencyId::Primary, primary}, {EconomyCurrencyId::Secondary, 0}};
    state.Prices = std::move(prices);
    state.StateRevision = revision;
    return state;
}

TEST(EconomyRuntimeSessionTest, StartsFromTheDefaultOrTheInitialState) {
    EconomyRuntimeSession empty;
    EXPECT_EQ(empty.InitialState(), State(0, {}));
    EXPECT_NE(empty.Replica(), nullptr);
    EXPECT_EQ(empty.Authority(), nullptr);
    EXPECT_EQ(empty.Client(), nullptr);

    const auto initial = State(50000, {{"product.bread", 400, 0}});
    EXPECT_EQ(EconomyRuntimeSession(initial).InitialState(), initial);
}

TEST(EconomyRuntimeSessionTest, CompletesASavedStoreWithProductsIntroducedSince) {
    const auto initial = State(50000, {{"product.bread", 400, 0}, {"product.milk", 250, 0}});
    // The three products cover the three cases. Bread is only in the initial state, so it is added
    // at 400. Milk is in both, so the saved 300 at revision 2 wins over 250. The retired product
    // is only in the save and is kept. Balance 1234 and revision 7 also come from the save.
    const auto saved = State(1234, {{"product.milk", 300, 2}, {"product.retired", 90, 1}}, 7);
    EconomyRuntimeSession session(initial, saved);
    EXPECT_EQ(session.InitialState(),
              State(1234, {{"product.bread", 400, 0}, {"product.milk", 300, 2}, {"product.retired", 90, 1}}, 7));
    // A damaged save is refused.
    EXPECT_THROW(EconomyRuntimeSession(initial, State(-1, {{"product milk", 300, 2}})), Foundation::Error);
}

TEST(EconomyRuntimeSessionTest, ConfiguresTheHostAuthorityOnceAndItsSaveSection) {
    EconomyRuntimeSession session(State(700, {{"product.bread", 400, 0}}));
    Persistence::Sections::SaveSectionRegistry saves;
    // A try block instead of EXPECT_THROW lets the message be compared; FAIL() ends the test if
    // nothing is thrown.
    try {
        session.RegisterSave(saves);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Configure Economy authority before save capture.");
    }
    Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    session.ConfigureAuthority(server);
    ASSERT_NE(session.Authority(), nullptr);
    // Reading 700 back shows that the session's initial state reached the authority.
    EXPECT_EQ(session.Authority()->GetBalance(EconomyCurrencyId::Primary), 700);
    try {
        session.ConfigureAuthority(server);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Economy authority is already configured.");
    }
    // The refused call above threw before it touched the registry, so this first real registration
    // finds the section free.
    session.RegisterSave(saves);
    EXPECT_THROW(session.RegisterSave(saves), Foundation::Error);  // section 100 is taken

    // A second shared pointer, kept to show that Dispose leaves the very same replica in place.
    auto replica = session.Replica();
    session.Dispose();
    EXPECT_EQ(session.Authority(), nullptr);
    EXPECT_EQ(session.Replica(), replica);
}

TEST(EconomyRuntimeSessionTest, RegistersTheReplicaAndBindsTheClientRuntime) {
    EconomyRuntimeSession session;
    Client::Replication::ClientReplicaRegistry registry(std::make_shared<Networking::Protocol::JsonWireCodec>(), "c");
    session.ConfigureReplica(registry);
    EXPECT_NE(registry.TryGetSnapshotConsumer(411), nullptr);
    try {
        session.Bind(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "composition");
    }
    // The failed Bind threw before creating a client, so this call has nothing to update and must
    // not create one.
    session.RefreshLocalPlayerId("guest1");  // nothing before Bind
    EXPECT_EQ(session.Client(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Economy

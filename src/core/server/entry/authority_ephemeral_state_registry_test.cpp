/*
 * Checks the ephemeral registry through a scripted handler that records what it is shown. The
 * tests cover admission with and without an entity id, the ways a sample is dropped, and the
 * registration rules. Each test builds its own registry, so no registration carries over.
 */
#include "core/server/entry/authority_ephemeral_state_registry.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Entry {
namespace {

// Leaves the verdict to a script given by the test, while type and schema stay fixed. The
// defaults, type 1000 and schema 1, match Sample, so a test that changes nothing reaches the
// script.
class PoseHandler final : public IAuthorityEphemeralStateHandler {
public:
    using Script = std::function<bool(const Protocol::EphemeralMessage&, Protocol::EphemeralMessage&)>;

    explicit PoseHandler(Script script, std::uint16_t typeId = 1000) : _script(std::move(script)), _typeId(typeId) {}
    std::uint16_t StateTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return 1; }
    bool TryCanonicalize(std::string_view sender, double, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical) override {
        // Recorded before the script runs, so a call that refuses or raises is still counted.
        Senders.emplace_back(sender);
        Incoming.push_back(incoming);
        return _script(incoming, canonical);
    }

    std::vector<std::string> Senders;
    std::vector<Protocol::EphemeralMessage> Incoming;

private:
    Script _script;
    std::uint16_t _typeId;
};

// Its non-empty entity id takes TryAdmit through the branch that copies the sample and clears the
// id.
const Protocol::EphemeralMessage Sample{"spoofed", 9, 1000, 1, "{\"x\":1}"};

TEST(AuthorityEphemeralStateRegistryTest, AdmitsOnlyWhatARegisteredHandlerCanonicalises) {
    AuthorityEphemeralStateRegistry registry;
    // The payload is changed on purpose, so the test can tell the handler's output from the input
    // passed through.
    auto handler = std::make_shared<PoseHandler>([](const auto& incoming, auto& canonical) {
        canonical = incoming;
        canonical.Payload = "{\"x\":0}";
        return true;
    });
    registry.Register(handler);
    registry.Freeze();

    // The handler sees the sample without its entity id, whether it came with one or not.
    const auto anonymous = [] {
        auto sample = Sample;
        sample.EntityId.clear();
        return sample;
    }();
    Protocol::EphemeralMessage canonical;
    // The first sample takes the copying branch and the second is read in place; both must look
    // the same to the handler.
    for (const auto* sample : {&Sample, &anonymous}) {
        ASSERT_TRUE(registry.TryAdmit("p1", 3.0, *sample, canonical)) << sample->EntityId;
        EXPECT_EQ(canonical.Payload, "{\"x\":0}");
        ASSERT_FALSE(handler->Incoming.empty());
        EXPECT_EQ(handler->Incoming.back().EntityId, "");
        EXPECT_EQ(handler->Incoming.back().Payload, Sample.Payload);
        EXPECT_EQ(handler->Senders.back(), "p1");
    }
    EXPECT_EQ(Sample.EntityId, "spoofed") << "the caller's sample is left as it was";

    // A state type without a handler is dropped, not passed on unchanged.
    auto unhandled = Sample;
    unhandled.StateTypeId = 1001;
    EXPECT_FALSE(registry.TryAdmit("p1", 3.0, unhandled, canonical));
    auto otherSchema = Sample;
    otherSchema.StateSchemaVersion = 2;
    EXPECT_FALSE(registry.TryAdmit("p1", 3.0, otherSchema, canonical));
    // Still the two calls from the loop: the unknown type and the wrong schema were dropped before
    // any handler was asked.
    EXPECT_EQ(handler->Incoming.size(), 2u);
}

TEST(AuthorityEphemeralStateRegistryTest, DropsRefusedAlteredAndFailingCanonicalisations) {
    using Script = PoseHandler::Script;
    // In order: a plain refusal, a sequence raised from 9 to 10, a schema changed from 1 to 2, and
    // an exception. The middle two return true, so only the registry's own comparison can drop
    // them.
    const Script cases[] = {
        [](const auto&, auto&) { return false; },
        [](const auto& incoming, auto& canonical) {
            canonical = incoming;
            ++canonical.Sequence;
            return true;
        },
        [](const auto& incoming, auto& canonical) {
            canonical = incoming;
            canonical.StateSchemaVersion = 2;
            return true;
        },
        [](const auto&, auto&) -> bool { throw Foundation::InvalidOperationError("bad sample"); },
    };
    for (const auto& script : cases) {
        AuthorityEphemeralStateRegistry registry;
        registry.Register(std::make_shared<PoseHandler>(script));
        // Starts with non-default values, so the comparison below proves that a dropped sample
        // also clears the output.
        Protocol::EphemeralMessage canonical{"x", 1, 1, 1, "p"};
        EXPECT_FALSE(registry.TryAdmit("p1", 0.0, Sample, canonical));
        EXPECT_EQ(canonical, Protocol::EphemeralMessage{});
    }
}

TEST(AuthorityEphemeralStateRegistryTest, RegistrationRules) {
    AuthorityEphemeralStateRegistry registry;
    const auto accept = [](const auto&, auto&) { return true; };
    EXPECT_THROW(registry.Register(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(registry.Register(std::make_shared<PoseHandler>(accept, 0)), Foundation::ArgumentError);
    registry.Register(std::make_shared<PoseHandler>(accept));
    // Caught by hand rather than with EXPECT_THROW because the message text is checked too; FAIL
    // covers the case where nothing is raised.
    try {
        registry.Register(std::make_shared<PoseHandler>(accept));
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Ephemeral state type 1000 is already registered.");
    }
    IAuthorityEphemeralStateHandler* found = nullptr;
    EXPECT_TRUE(registry.TryGet(1000, found));
    EXPECT_FALSE(registry.TryGet(1001, found));
    registry.Freeze();
    // Uses the free type 1001, because a repeated 1000 raises the same error type and would not
    // show that freezing caused it.
    EXPECT_THROW(registry.Register(std::make_shared<PoseHandler>(accept, 1001)), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Entry

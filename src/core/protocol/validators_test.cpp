/*
 * Checks the rules that decide whether a handshake, game start, SDK response map, session envelope
 * or batch is accepted, and which error is given when it is not. The tests build a good message,
 * alter a field or two and compare the answer. Where a message has several faults, the expected
 * error fixes the order of the checks, so reordering them changes what the peer is told. Apart
 * from the session validator, which remembers the session it is bound to, the checks work on their
 * arguments alone.
 */
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/protocol/protocol_session_validator.hpp"
#include "core/protocol/session_rules.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

const BuildIdentity kHost{"1.2.3", "cat-7", "abc"};

// The range of 64 to 64 is the narrowest that is accepted, and the build and catalog values equal
// those in kHost, so a refusal in the table comes from the change made there.
HelloMessage GoodHello() { return HelloMessage{"h1", "client-1", "1.2.3", 64, 64, "cat-7", "abc"}; }

TEST(HelloCheck, RefusesInTheHostsOrder) {
    struct Case {
        const char* Name;
        void (*Change)(HelloMessage&);
        std::optional<HandshakeRefusal> Expected;
    };
    const HandshakeRefusal identity{RejectCode::InvalidPayload, "Invalid handshake identity."};
    const HandshakeRefusal protocol{RejectCode::ProtocolMismatch, "Protocol versions do not overlap."};
    // A client's range must contain 64: 60 to 70 passes, while 65 to 70 and 60 to 63 do not. Rows
    // with two faults show the order: a handshake id that is too long hides a bad range, and a
    // wrong build hides a wrong catalog version. The catalog hash is compared with case, so "ABC"
    // does not match "abc".
    const Case cases[] = {
        {"good", [](HelloMessage&) {}, std::nullopt},
        {"range 60 to 70", [](HelloMessage& h) { h.MinimumProtocolVersion = 60, h.MaximumProtocolVersion = 70; },
         std::nullopt},
        {"minimum 65", [](HelloMessage& h) { h.MinimumProtocolVersion = 65, h.MaximumProtocolVersion = 70; }, protocol},
        {"maximum 63", [](HelloMessage& h) { h.MinimumProtocolVersion = 60, h.MaximumProtocolVersion = 63; }, protocol},
        {"64-character handshake id", [](HelloMessage& h) { h.HandshakeId = std::string(64, 'h'); }, std::nullopt},
        {"65-character handshake id before the range",
         [](HelloMessage& h) { h.HandshakeId = std::string(65, 'h'), h.MaximumProtocolVersion = 1; }, identity},
        {"blank handshake id", [](HelloMessage& h) { h.HandshakeId = "  "; }, identity},
        {"blank client instance id", [](HelloMessage& h) { h.ClientInstanceId = ""; }, identity},
        {"client instance id with a quote", [](HelloMessage& h) { h.ClientInstanceId = "a\"b"; }, identity},
        {"build", [](HelloMessage& h) { h.BuildVersion = "1.2.4"; },
         HandshakeRefusal{RejectCode::BuildMismatch, "Game build versions do not match."}},
        {"catalog hash", [](HelloMessage& h) { h.AssetCatalogHash = "ABC"; },
         HandshakeRefusal{RejectCode::AssetCatalogMismatch, "Content catalogs do not match."}},
        {"catalog version before hash", [](HelloMessage& h) { h.AssetCatalogVersion = "x", h.BuildVersion = "y"; },
         HandshakeRefusal{RejectCode::BuildMismatch, "Game build versions do not match."}},
    };
    for (const auto& c : cases) {
        auto hello = GoodHello();
        c.Change(hello);
        EXPECT_EQ(CheckHello(hello, kHost), c.Expected) << c.Name;
    }
    // A catalog mismatch counts as a compatibility failure, while a session mismatch does not.
    EXPECT_TRUE(IsCompatibilityFailure(RejectCode::AssetCatalogMismatch));
    EXPECT_FALSE(IsCompatibilityFailure(RejectCode::SessionMismatch));
}

TEST(GameplayStartCheck, IdentifiersAndCounters) {
    const GameplayStartMessage good{"0123456789abcdef0123456789abcdef", "StorePrototype", 0, 0};
    EXPECT_TRUE(IsValidGameplayStart(good));
    // The ideographic space is three bytes in UTF-8, so a test for ASCII spaces alone would let
    // that scene id through. Spaces at the ends are refused even when the rest of the id is good.
    const std::pair<const char*, void (*)(GameplayStartMessage&)> refused[] = {
        {"scene with a trailing space", [](GameplayStartMessage& s) { s.SceneId = "Store "; }},
        {"scene with a leading ideographic space", [](GameplayStartMessage& s) { s.SceneId = "\xE3\x80\x80Store"; }},
        {"scene of 129 characters", [](GameplayStartMessage& s) { s.SceneId = std::string(129, 'x'); }},
        {"start id of 65 characters", [](GameplayStartMessage& s) { s.StartId = std::string(65, 'x'); }},
        {"blank start id", [](GameplayStartMessage& s) { s.StartId = ""; }},
        {"control character", [](GameplayStartMessage& s) { s.SceneId = "Store\x01Room"; }},
        {"negative revision", [](GameplayStartMessage& s) { s.ServerRevision = -1; }},
        {"negative tick", [](GameplayStartMessage& s) { s.ServerTick = -1; }},
    };
    for (const auto& [name, change] : refused) {
        auto start = good;
        change(start);
        EXPECT_FALSE(IsValidGameplayStart(start)) << name;
    }
    // Both lengths sit exactly on their limits, 128 and 64; one character more is refused in the
    // table above.
    auto longest = good;
    longest.SceneId = std::string(128, 'x');
    longest.StartId = std::string(64, 'y');
    EXPECT_TRUE(IsValidGameplayStart(longest));
}

TEST(SdkResponses, SamplesAndMapShape) {
    // Both upper limits are inclusive: 60,000 and 9,000 pass, and one more in either field fails.
    EXPECT_TRUE((SdkResponseSample{60000, 9000}.IsValid()));
    EXPECT_FALSE((SdkResponseSample{60001, 0}.IsValid()));
    EXPECT_FALSE((SdkResponseSample{0, 9001}.IsValid()));
    EXPECT_FALSE((SdkResponseSample{-1, 0}.IsValid()));

    const IdMap<std::optional<SdkResponseSample>> two{{"host", SdkResponseSample{}}, {"p1", SdkResponseSample{}}};
    // The second argument is the largest number of entries allowed, so the same two entries pass
    // with 2 and fail with 1.
    EXPECT_TRUE(IsValidSdkResponses(two, 2));
    EXPECT_FALSE(IsValidSdkResponses(two, 1));
    // These maps hold one entry against a limit of 4, so the count is not the cause. A missing
    // sample, a blank key and a key with a backslash are each refused.
    EXPECT_FALSE(IsValidSdkResponses({{"p1", std::nullopt}}, 4));
    EXPECT_FALSE(IsValidSdkResponses({{" ", SdkResponseSample{}}}, 4));
    EXPECT_FALSE(IsValidSdkResponses({{"a\\b", SdkResponseSample{}}}, 4));
}

TEST(ProtocolSessionValidatorTest, BoundAndUnbound) {
    auto envelope = [](WireMessageKind kind, std::string sid, std::uint32_t epoch) {
        return WireEnvelope(std::move(sid), epoch, 1, kind, static_cast<std::uint16_t>(kind), 1, WireFlags::None, "");
    };
    using E = SessionValidationError;
    ProtocolSessionValidator unbound;
    EXPECT_FALSE(unbound.IsBound());
    // Before a session exists only the kind matters for these messages: Hello passes even with a
    // session id and an epoch that nothing has agreed on. Heartbeat is refused because it needs a
    // session.
    EXPECT_TRUE(unbound.Validate(envelope(WireMessageKind::Hello, "x", 1)).Success());
    EXPECT_TRUE(unbound.Validate(envelope(WireMessageKind::Welcome, "", 0)).Success());
    EXPECT_TRUE(unbound.Validate(envelope(WireMessageKind::Reject, "", 0)).Success());
    EXPECT_EQ(unbound.Validate(envelope(WireMessageKind::Heartbeat, "", 0)).Error(), E::UnexpectedPreSessionMessage);

    ProtocolSessionValidator bound("room-1", 7);
    EXPECT_TRUE(bound.IsBound());
    EXPECT_EQ(bound.Validate(envelope(WireMessageKind::Heartbeat, "room-1", 7)), SessionValidationResult::Ok());
    // Once bound, even Hello must carry the session id. An empty id has its own error instead of
    // counting as a mismatch, and the next lines show that ids are compared with case.
    EXPECT_EQ(bound.Validate(envelope(WireMessageKind::Hello, "", 7)).Error(), E::MissingSessionId);
    EXPECT_EQ(bound.Validate(envelope(WireMessageKind::Hello, "room-2", 7)).Error(), E::SessionMismatch);
    EXPECT_EQ(bound.Validate(envelope(WireMessageKind::Hello, "ROOM-1", 7)).Error(), E::SessionMismatch);
    EXPECT_EQ(bound.Validate(envelope(WireMessageKind::Commit, "room-1", 8)).Error(), E::AuthorityEpochMismatch);

    bound.Clear();
    EXPECT_FALSE(bound.IsBound());
    EXPECT_EQ(bound.ExpectedAuthorityEpoch(), 0u);

    // Bind throws on an empty, blank or 129-character id and on one with a line break. The
    // validator was cleared just before, and a failed Bind must leave it unbound.
    for (const std::string& sid : {std::string(""), std::string(" \t"), std::string(129, 's'), std::string("a\nb")}) {
        try {
            bound.Bind(sid, 1);
            ADD_FAILURE() << sid;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "expectedSessionId");
            // The message is fixed only for blank ids; for the other two the test checks just the
            // parameter name.
            if (Foundation::Text::IsNullOrWhiteSpace(sid)) {
                EXPECT_EQ(error.Message(), "A session id is required.");
            }
        }
        EXPECT_FALSE(bound.IsBound());
    }
}

TEST(EphemeralBatchValidation, FirstFailureWins) {
    using E = EphemeralBatchValidationError;
    const EphemeralMessage item{"player.1", 1, 1100, 1, "{}"};
    auto batchOf = [](std::vector<std::optional<EphemeralMessage>> items) {
        return EphemeralBatchMessage{1, 0, std::move(items)};
    };
    auto with = [&item](void (*change)(EphemeralMessage&)) {
        auto changed = item;
        change(changed);
        return changed;
    };
    struct Case {
        const char* Name;
        EphemeralBatchMessage Batch;
        E Expected;
    };
    // The "sequence 0" row also has a negative timestamp and no items, so it shows that the
    // sequence is checked first; the next row does the same for the timestamp. A batch holds one
    // to four items. An empty entity id is allowed, but one of 129 bytes is not. The bad schema in
    // the second item proves that checking goes on past the first.
    const Case cases[] = {
        {"good", batchOf({item}), E::None},
        {"four items", batchOf({item, item, item, item}), E::None},
        {"null entity id passes", batchOf({with([](EphemeralMessage& m) { m.EntityId = ""; })}), E::None},
        {"sequence 0", EphemeralBatchMessage{0, -1, {}}, E::InvalidBatchSequence},
        {"negative timestamp", EphemeralBatchMessage{1, -1, {}}, E::InvalidTimestamp},
        {"no items", batchOf({}), E::InvalidItemCount},
        {"five items", batchOf({item, item, item, item, item}), E::InvalidItemCount},
        {"missing item", batchOf({item, std::nullopt}), E::MissingItem},
        {"state type 0", batchOf({with([](EphemeralMessage& m) { m.StateTypeId = 0; })}), E::InvalidStateType},
        {"second item schema 0", batchOf({item, with([](EphemeralMessage& m) { m.StateSchemaVersion = 0; })}),
         E::InvalidStateSchema},
        {"entity id of 129 bytes", batchOf({with([](EphemeralMessage& m) { m.EntityId = std::string(129, 'e'); })}),
         E::InvalidEntityId},
        {"blank payload", batchOf({with([](EphemeralMessage& m) { m.Payload = " \n"; })}), E::MissingPayload},
        {"type before schema",
         batchOf({with([](EphemeralMessage& m) { m.StateTypeId = 0, m.StateSchemaVersion = 0; })}),
         E::InvalidStateType},
    };
    for (const auto& c : cases) {
        // The starting value is not None, so a good batch passes only if TryValidate writes None
        // itself.
        E error = E::MissingItem;
        EXPECT_EQ(EphemeralBatchProtocol::TryValidate(&c.Batch, error), c.Expected == E::None) << c.Name;
        EXPECT_EQ(error, c.Expected) << c.Name;
    }
    E error = E::None;
    EXPECT_FALSE(EphemeralBatchProtocol::TryValidate(nullptr, error));
    EXPECT_EQ(error, E::MissingBatch);
}

TEST(CommitBatchValidation, RefusedAsAWhole) {
    using E = CommitBatchValidationError;
    auto commit = [](std::int64_t revision) {
        // Each commit names the revision just before its own, so commit(5) and commit(6) form a
        // chain. commit(0) would need -1 as its predecessor and is refused.
        return CommitMessage{revision - 1, revision, 0, "ci", 1, {DomainEventRecord{1, 1, "{}"}}};
    };
    auto batchOf = [](std::vector<std::optional<CommitMessage>> commits) { return CommitBatchMessage{1, commits}; };
    std::vector<std::optional<CommitMessage>> thirtyTwo;
    for (int r = 1; r <= 32; ++r) {
        thirtyTwo.push_back(commit(r));
    }
    // The copy is taken at the limit of 32 before one more is added, so the two batches differ
    // only in length.
    auto thirtyThree = thirtyTwo;
    thirtyThree.push_back(commit(33));
    auto nullPayload = commit(6);
    nullPayload.Events[0]->Payload.reset();
    auto noEvents = commit(6);
    noEvents.Events.clear();
    auto zeroType = commit(6);
    zeroType.Events.push_back(DomainEventRecord{0, 1, "{}"});
    // This commit names 5 as its predecessor and so links up with commit(5), but its own revision
    // is 7. It is refused because the revision must also rise by exactly one.
    auto brokenChain = commit(7);
    brokenChain.PreviousRevision = 5;

    // A commit without events is a fault of the commit, while a missing payload or a type of 0 is
    // a fault of the event. In the last row the bad event follows a good one, so checking must not
    // stop at the first.
    const std::pair<CommitBatchMessage, E> cases[] = {
        {batchOf(thirtyTwo), E::None},
        {batchOf({commit(5), commit(6)}), E::None},
        {batchOf({}), E::InvalidLength},
        {batchOf(thirtyThree), E::InvalidLength},
        {batchOf({commit(5), commit(7)}), E::InvalidCommit},
        {batchOf({commit(5), brokenChain}), E::InvalidCommit},
        {batchOf({commit(0)}), E::InvalidCommit},
        {batchOf({commit(5), std::nullopt}), E::InvalidCommit},
        {batchOf({commit(5), noEvents}), E::InvalidCommit},
        {batchOf({commit(5), nullPayload}), E::InvalidEvent},
        {batchOf({commit(5), zeroType}), E::InvalidEvent},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ValidateCommitBatch(cases[i].first), cases[i].second) << "case " << i;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Protocol

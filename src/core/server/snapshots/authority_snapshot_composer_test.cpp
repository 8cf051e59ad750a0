/*
 * Checks the composer with small in-memory providers: what a capture contains, how it survives
 * encoding and decoding, and which calls are refused. Both tests follow the composer's order of
 * use, registering first, then freezing, then capturing. The refusal test keeps one composer
 * throughout, so the order of its lines is part of what it checks.
 */
#include "core/server/snapshots/authority_snapshot_composer.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Snapshots {
namespace {

// Returns fixed values, so anything that differs in a captured section comes from the composer.
class Provider final : public IAuthoritySnapshotSectionProvider {
public:
    Provider(std::uint16_t typeId, std::string payload, std::uint16_t schemaVersion = 1)
        : _typeId(typeId), _schemaVersion(schemaVersion), _payload(std::move(payload)) {}
    std::uint16_t SectionTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return _schemaVersion; }
    std::string CapturePayload() override { return _payload; }

private:
    std::uint16_t _typeId;
    std::uint16_t _schemaVersion;
    std::string _payload;
};

TEST(AuthoritySnapshotComposerTest, CaptureListsSectionsInAscendingTypeId) {
    AuthoritySnapshotComposer composer;
    // Registered from the highest id to the lowest, so the ascending result cannot come from
    // insertion order.
    composer.Register(std::make_shared<Provider>(420, "{\"b\":1}"));
    composer.Register(std::make_shared<Provider>(101, "", 3));
    composer.Register(std::make_shared<Provider>(7, "{}"));
    // The arguments are valid here, which leaves the missing freeze as the only reason to refuse.
    EXPECT_THROW(composer.Capture("s", 1, 0, 0, "", ""), Foundation::InvalidOperationError);
    composer.FreezeRegistrations();

    const auto document = composer.Capture("session-1", 2, 12, 40, "0.1.0", "abc");
    EXPECT_EQ(document.SnapshotSchemaVersion, 1);
    EXPECT_EQ(document.SessionId, "session-1");
    EXPECT_EQ(document.AuthorityEpoch, 2u);
    EXPECT_EQ(document.Revision, 12);
    EXPECT_EQ(document.ServerTick, 40);
    EXPECT_EQ(document.AssetCatalogVersion, "0.1.0");
    EXPECT_EQ(document.AssetCatalogHash, "abc");
    ASSERT_EQ(document.Sections.size(), 3u);
    EXPECT_EQ(document.Sections[0], (Protocol::WorldSnapshotSection{7, 1, "{}"}));
    // An empty payload still yields a section, and the provider's own schema version 3 is carried
    // over.
    EXPECT_EQ(document.Sections[1], (Protocol::WorldSnapshotSection{101, 3, ""}));
    EXPECT_EQ(document.Sections[2], (Protocol::WorldSnapshotSection{420, 1, "{\"b\":1}"}));

    const Protocol::JsonWireCodec codec;
    std::optional<Protocol::WorldSnapshotDocument> decoded;
    // ASSERT stops the test on a failed decode, before the optional is dereferenced below.
    ASSERT_TRUE(codec.TryDecodePayload(AuthoritySnapshotComposer::Serialize(document, codec), decoded).Success());
    EXPECT_EQ(*decoded, document);
}

TEST(AuthoritySnapshotComposerTest, RegistrationAndCaptureRefuseProgrammingErrors) {
    AuthoritySnapshotComposer composer;
    // Turns the outcome of a registration into text, so that refusals and success can be compared
    // in the same way. Catching the base Error covers both the argument errors and the invalid
    // operation errors.
    const auto message = [&](std::shared_ptr<IAuthoritySnapshotSectionProvider> provider) {
        try {
            composer.Register(std::move(provider));
        } catch (const Foundation::Error& error) {
            return error.Message();
        }
        return std::string("registered");
    };
    EXPECT_EQ(message(std::make_shared<Provider>(0, "{}")), "Section type id zero is reserved.");
    EXPECT_EQ(message(std::make_shared<Provider>(5, "{}", 0)), "Schema version zero is invalid.");
    // Id 5 is still free because the attempt above failed on its schema version, and this success
    // is what makes the next line a duplicate.
    EXPECT_EQ(message(std::make_shared<Provider>(5, "{}")), "registered");
    EXPECT_EQ(message(std::make_shared<Provider>(5, "{}")), "Snapshot section 5 is already registered.");
    EXPECT_THROW(composer.Register(nullptr), Foundation::ArgumentNullError);
    composer.FreezeRegistrations();
    // Id 6 is valid and unused, so only the freeze can refuse it.
    EXPECT_EQ(message(std::make_shared<Provider>(6, "{}")), "Snapshot registrations are frozen.");

    // The composer is already frozen, so these calls get past that check, and each has just one
    // bad argument. A session id of blanks counts as missing.
    EXPECT_THROW(composer.Capture(" ", 1, 0, 0, "", ""), Foundation::ArgumentError);
    EXPECT_THROW(composer.Capture("s", 1, -1, 0, "", ""), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(composer.Capture("s", 1, 0, -1, "", ""), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Server::Snapshots

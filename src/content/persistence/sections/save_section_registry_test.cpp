/*
 * Tests the section registry with two kinds of source: one that returns fixed text at once and one
 * that copies its state and writes the text later. Together they cover both branches of Stage and
 * the point at which each error appears. Expected messages are compared in full, including the one
 * that comes from document validation for a negative revision.
 */
#include "content/persistence/sections/save_section_registry.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {
namespace {

using Documents::SaveDocumentHeader;
using Documents::SaveKind;
using Foundation::ArgumentError;
using Foundation::InvalidOperationError;

// Keeps the default CaptureForLater, so the registry has to call CapturePayload.
class FixedSource final : public ISaveSectionSource {
public:
    FixedSource(std::uint16_t typeId, std::uint16_t schema, std::string payload)
        : _typeId(typeId), _schema(schema), _payload(std::move(payload)) {}
    std::uint16_t TypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return _schema; }
    std::string CapturePayload() override {
        ++Captures;
        return _payload;
    }
    // Lets a test see whether the registry reached this source at all.
    int Captures = 0;

private:
    std::uint16_t _typeId;
    std::uint16_t _schema;
    std::string _payload;
};

// A source whose state is a counter: it copies the state at the capture and writes its text when asked.
class LaterSource final : public ISaveSectionSource {
public:
    explicit LaterSource(std::uint16_t typeId) : _typeId(typeId) {}
    std::uint16_t TypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return 1; }
    std::string CapturePayload() override { return Text(State); }
    std::function<std::string()> CaptureForLater() override {
        // Copies the counter into the function, so later changes to State do not reach the text.
        return [state = State] { return Text(state); };
    }
    int State = 1;

private:
    static std::string Text(int state) {
        // A negative state gives white space, which the registry refuses as an empty payload.
        return state < 0 ? std::string(" ") : "{\"n\":" + std::to_string(state) + "}";
    }
    std::uint16_t _typeId;
};

SaveDocumentHeader Header(std::int64_t revision = 3) { return {SaveKind::Store, "slot-1", "player-1", revision, 1234}; }

// Catches only E, so an error of another type escapes and fails the test. FAIL returns from this
// helper alone, and the calling test carries on with its next check.
template <class E>
void ExpectError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        FAIL() << "expected " << message;
    } catch (const E& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

TEST(SaveSectionRegistryTest, CapturesInAscendingTypeIdWithTheHeader) {
    SaveSectionRegistry registry;
    // Registered as 120, 100, 110, so the ascending order checked below cannot come from the order
    // of registration.
    registry.Register(std::make_shared<FixedSource>(120, 1, "{\"c\":1}"));
    registry.Register(std::make_shared<FixedSource>(100, 4, "[]"));
    registry.Register(std::make_shared<FixedSource>(110, 2, "\"b\""));
    registry.Freeze();

    const auto document = registry.Capture({SaveKind::Store, "slot-1", "player-1", 7, 99, "v1", "hash"});

    ASSERT_EQ(document.Sections.size(), 3u);
    EXPECT_EQ(document.Sections[0], (Documents::SaveSection{100, 4, "[]"}));
    EXPECT_EQ(document.Sections[1].TypeId, 110);
    EXPECT_EQ(document.Sections[2].TypeId, 120);
    EXPECT_EQ(document.Revision, 7);
    EXPECT_EQ(document.SavedAtUnixMilliseconds, 99);
    EXPECT_EQ(document.ContentCatalogVersion, "v1");
    EXPECT_EQ(document.ContentCatalogHash, "hash");
}

// No sources is a valid case: the document has its header and no sections.
TEST(SaveSectionRegistryTest, EmptyFrozenRegistryCapturesAValidDocument) {
    SaveSectionRegistry registry;
    registry.Freeze();
    const auto document = registry.Capture(Header());
    EXPECT_TRUE(document.Sections.empty());
    EXPECT_EQ(document.ContentCatalogVersion, "");
}

TEST(SaveSectionRegistryTest, RegistrationRules) {
    SaveSectionRegistry registry;
    // Written out by hand because it checks the parameter name, which ExpectError does not look
    // at.
    try {
        registry.Register(nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "source");
    }
    ExpectError<ArgumentError>([&] { registry.Register(std::make_shared<FixedSource>(0, 1, "{}")); },
                               "Save section type and schema IDs must be non-zero.");
    ExpectError<ArgumentError>([&] { registry.Register(std::make_shared<FixedSource>(5, 0, "{}")); },
                               "Save section type and schema IDs must be non-zero.");
    registry.Register(std::make_shared<FixedSource>(101, 1, "{}"));
    // The schema version differs, but the type ID alone must be unique.
    ExpectError<ArgumentError>([&] { registry.Register(std::make_shared<FixedSource>(101, 2, "{}")); },
                               "Duplicate save section type ID 101.");
    registry.Freeze();
    // Type 102 is unused and otherwise acceptable, so only the freeze can cause this error.
    ExpectError<InvalidOperationError>([&] { registry.Register(std::make_shared<FixedSource>(102, 1, "{}")); },
                                       "Save section registry is frozen.");
}

TEST(SaveSectionRegistryTest, CaptureFailures) {
    SaveSectionRegistry open;
    ExpectError<InvalidOperationError>([&] { (void)open.Capture(Header()); },
                                       "Freeze the save section registry before capture.");

    SaveSectionRegistry blank;
    // Despite its name this is a FixedSource; type 130 places it after the blank section 120.
    auto later = std::make_shared<FixedSource>(130, 1, "{}");
    blank.Register(std::make_shared<FixedSource>(120, 1, " "));
    blank.Register(later);
    blank.Freeze();
    ExpectError<InvalidOperationError>([&] { (void)blank.Capture(Header()); },
                                       "Save section 120 returned an empty payload.");
    // The error at 120 ended the capture before section 130 was asked for its payload.
    EXPECT_EQ(later->Captures, 0);

    SaveSectionRegistry valid;
    valid.Freeze();
    // With no sections registered, the header is the only thing that can be invalid.
    ExpectError<InvalidOperationError>([&] { (void)valid.Capture(Header(-1)); },
                                       "Revision and save time cannot be negative.");
}

TEST(SaveSectionRegistryTest, AStagedCaptureTakesTheStateAtOnceAndWritesTheSameDocumentLater) {
    SaveSectionRegistry registry;
    auto later = std::make_shared<LaterSource>(110);
    registry.Register(std::make_shared<FixedSource>(120, 1, "[]"));
    registry.Register(later);
    registry.Freeze();
    later->State = 5;
    // The reference document, holding state 5; the staged capture below must match it.
    const auto captured = registry.Capture(Header());

    auto staged = registry.Stage(Header());
    later->State = 6;  // play goes on before the text is written
    // Equal only if Finish used the 5 copied by Stage and not the current 6.
    EXPECT_EQ(staged.Finish(), captured);
    ASSERT_EQ(captured.Sections.size(), 2u);
    // Section 110 comes first although it was registered second, and its deferred text takes its
    // normal place before the immediate text of 120.
    EXPECT_EQ(captured.Sections[0], (Documents::SaveSection{110, 1, "{\"n\":5}"}));

    later->State = -1;
    // Stage succeeds here, since the text is not yet written; the blank payload is discovered only
    // by Finish. An immediate source would have raised already in Stage.
    auto blank = registry.Stage(Header());
    ExpectError<InvalidOperationError>([&] { (void)blank.Finish(); }, "Save section 110 returned an empty payload.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Sections

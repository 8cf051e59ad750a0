/*
 * Checks the migration registry through its public calls, using steps whose behaviour each test
 * supplies as a function. Successful steps append a suffix, so the final text shows which steps
 * ran and in what order. The failure cases compare whole messages, so rewording an error in the
 * registry means changing it here as well.
 */
#include "content/persistence/migration/save_section_migration_registry.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Migration {
namespace {

using Documents::SaveSection;

// A step that reports exactly the versions it is given, even ones that Register must refuse, and
// leaves the upgrade to the supplied function.
class Step final : public ISaveSectionMigration {
public:
    Step(std::uint16_t typeId, std::uint16_t from, std::uint16_t to, std::function<std::string(std::string)> body)
        : _typeId(typeId), _from(from), _to(to), _body(std::move(body)) {}
    std::uint16_t TypeId() const override { return _typeId; }
    std::uint16_t FromVersion() const override { return _from; }
    std::uint16_t ToVersion() const override { return _to; }
    std::string Migrate(const std::string& payload) override { return _body(payload); }

private:
    std::uint16_t _typeId, _from, _to;
    std::function<std::string(std::string)> _body;
};

// A well-formed step from one version to the next; its suffix marks the text it has passed
// through.
std::shared_ptr<Step> Append(std::uint16_t typeId, std::uint16_t from, std::string suffix) {
    return std::make_shared<Step>(typeId, from, from + 1, [suffix](std::string text) { return text + suffix; });
}

TEST(SaveSectionMigrationRegistryTest, RegistrationRules) {
    SaveSectionMigrationRegistry registry;
    EXPECT_THROW(registry.Register(nullptr), Foundation::ArgumentNullError);
    // In turn: a jump from 1 to 3, a zero type ID and a zero starting version. The empty bodies do
    // no harm, because Register reads the type ID and versions but does not call Migrate.
    for (auto bad : {std::make_shared<Step>(7, 1, 3, nullptr), std::make_shared<Step>(0, 1, 2, nullptr),
                     std::make_shared<Step>(7, 0, 1, nullptr)}) {
        try {
            registry.Register(bad);
            FAIL();
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Migrations must advance one non-zero schema version.");
            EXPECT_EQ(error.ParamName(), "migration");
        }
    }
    registry.Register(Append(7, 1, "a"));
    try {
        // The suffix differs but type 7 and version 1 are taken, and those alone make a duplicate.
        registry.Register(Append(7, 1, "b"));
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Duplicate save section migration.");
    }
    registry.Freeze();
    // Version 2 of type 7 is still free, so only the freeze can cause this error.
    EXPECT_THROW(registry.Register(Append(7, 2, "c")), Foundation::InvalidOperationError);
}

TEST(SaveSectionMigrationRegistryTest, RunsTheStepsInOrder) {
    SaveSectionMigrationRegistry registry;
    // Registered in reverse on purpose: the result must follow the version chain, not the order of
    // registration.
    registry.Register(Append(7, 2, "-three"));
    registry.Register(Append(7, 1, "-two"));
    registry.Freeze();
    std::optional<SaveSection> migrated;
    std::string error;
    ASSERT_TRUE(registry.TryMigrate({7, 1, "one"}, 3, migrated, error));
    EXPECT_EQ(*migrated, (SaveSection{7, 3, "one-two-three"}));
    EXPECT_EQ(error, "");

    // Already at the target version: it succeeds although the registry has no step that ends the
    // chain differently, and no suffix is added.
    ASSERT_TRUE(registry.TryMigrate({7, 2, "same"}, 2, migrated, error));
    EXPECT_EQ(*migrated, (SaveSection{7, 2, "same"}));
}

TEST(SaveSectionMigrationRegistryTest, FailuresLeaveNoSection) {
    SaveSectionMigrationRegistry open;
    std::optional<SaveSection> migrated;
    std::string error;
    EXPECT_FALSE(open.TryMigrate({7, 1, "x"}, 2, migrated, error));
    EXPECT_EQ(error, "Freeze the save migration registry before use.");

    SaveSectionMigrationRegistry registry;
    registry.Register(Append(7, 1, "-two"));
    registry.Register(
        std::make_shared<Step>(8, 1, 2, [](std::string) -> std::string { throw std::runtime_error("bad layout"); }));
    registry.Register(std::make_shared<Step>(9, 1, 2, [](std::string) { return std::string("  "); }));
    registry.Freeze();
    // Section 7 going from 1 to 3 passes its first step and then finds none, so the message names
    // version 2, where the chain broke, not the starting version 1. Sections 8 and 9 have a step
    // that raises and one that returns only spaces.
    const struct {
        SaveSection Source;
        std::uint16_t Target;
        const char* Error;
    } cases[] = {
        {{0, 1, "x"}, 2, "Source section or target version is invalid."},
        {{7, 1, " "}, 2, "Source section or target version is invalid."},
        {{7, 1, "x"}, 0, "Source section or target version is invalid."},
        {{7, 3, "x"}, 2, "Save section is newer than this build supports."},
        {{7, 1, "x"}, 3, "Missing migration for section 7 from version 2."},
        {{8, 1, "x"}, 2, "Migration for section 8 failed: bad layout"},
        {{9, 1, "x"}, 2, "Migration for section 9 returned an empty payload."},
    };
    for (const auto& c : cases) {
        // Filled before each call, so the check below proves that a failure empties it.
        migrated = SaveSection{};
        EXPECT_FALSE(registry.TryMigrate(c.Source, c.Target, migrated, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_FALSE(migrated.has_value());
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Migration

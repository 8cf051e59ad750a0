/*
 * Upgrades the payload text of one save section by chaining registered steps. Steps are stored
 * under their type ID and starting version, so TryMigrate finds the next one from the version it
 * has reached. The order of use is Register, Freeze, TryMigrate: Register refuses a frozen
 * registry and TryMigrate an unfrozen one. Registration mistakes raise, while a migration that
 * fails reports its reason as text.
 */
#include "content/persistence/migration/save_section_migration_registry.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Persistence::Migration {

using Documents::SaveSection;
using Foundation::Text::IsNullOrWhiteSpace;

void SaveSectionMigrationRegistry::Register(std::shared_ptr<ISaveSectionMigration> migration) {
    if (!migration) {
        throw Foundation::ArgumentNullError("migration");
    }
    if (_frozen) {
        throw Foundation::InvalidOperationError("Save migration registry is frozen.");
    }
    const MigrationKey key{migration->TypeId(), migration->FromVersion()};
    // FromVersion 65535 is refused too: the sum is computed as an int, and 65536 equals no 16-bit
    // ToVersion.
    if (key.TypeId == 0 || key.FromVersion == 0 || migration->ToVersion() != key.FromVersion + 1) {
        throw Foundation::ArgumentError("Migrations must advance one non-zero schema version.", "migration");
    }
    if (_migrations.contains(key)) {
        throw Foundation::ArgumentError("Duplicate save section migration.", "migration");
    }
    _migrations.emplace(key, std::move(migration));
}

bool SaveSectionMigrationRegistry::TryMigrate(const SaveSection& source, std::uint16_t targetVersion,
                                              std::optional<SaveSection>& migrated, std::string& error) const {
    // Cleared before the checks, so a section from an earlier call does not outlive a failure.
    migrated.reset();
    auto fail = [&error](std::string message) {
        error = std::move(message);
        return false;
    };
    if (!_frozen) {
        return fail("Freeze the save migration registry before use.");
    }
    if (source.TypeId == 0 || source.SchemaVersion == 0 || targetVersion == 0 || IsNullOrWhiteSpace(source.Payload)) {
        return fail("Source section or target version is invalid.");
    }
    if (source.SchemaVersion > targetVersion) {
        return fail("Save section is newer than this build supports.");
    }
    const auto typeText = std::to_string(source.TypeId);
    auto version = source.SchemaVersion;
    auto text = source.Payload;
    // From version 1 to 3 this runs the steps stored under 1 and 2, each fed the text the last one
    // returned. When the versions are equal the body is skipped and the payload comes back
    // unchanged.
    while (version < targetVersion) {
        auto found = _migrations.find(MigrationKey{source.TypeId, version});
        if (found == _migrations.end()) {
            return fail("Missing migration for section " + typeText + " from version " + std::to_string(version) + ".");
        }
        std::string next;
        try {
            next = found->second->Migrate(text);
        } catch (...) {
            return fail("Migration for section " + typeText +
                        " failed: " + Foundation::ErrorMessage(std::current_exception()));
        }
        if (IsNullOrWhiteSpace(next)) {
            return fail("Migration for section " + typeText + " returned an empty payload.");
        }
        text = std::move(next);
        // Register admitted only steps of plus one, so version meets the target without passing
        // it.
        version = found->second->ToVersion();
    }
    migrated = SaveSection{source.TypeId, version, std::move(text)};
    error.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Persistence::Migration

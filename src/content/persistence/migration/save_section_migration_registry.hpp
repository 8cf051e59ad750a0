#pragma once

// Per-section schema migrations: one step upgrades one section type by one
// schema version. Nothing in the game registers a step yet; this is how a
// later layout change of a section is to be bridged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "content/persistence/documents/save_document.hpp"

namespace Quorvane::Pellowick::Persistence::Migration {

class ISaveSectionMigration {
public:
    virtual ~ISaveSectionMigration() = default;
    virtual std::uint16_t TypeId() const = 0;
    virtual std::uint16_t FromVersion() const = 0;
    // Must be FromVersion() + 1.
    virtual std::uint16_t ToVersion() const = 0;
    // The upgraded payload text; may raise.
    virtual std::string Migrate(const std::string& payload) = 0;
};

class SaveSectionMigrationRegistry {
public:
    struct MigrationKey {
        std::uint16_t TypeId = 0;
        std::uint16_t FromVersion = 0;
        friend bool operator==(const MigrationKey&, const MigrationKey&) = default;
    };

    SaveSectionMigrationRegistry() = default;
    SaveSectionMigrationRegistry(const SaveSectionMigrationRegistry&) = delete;
    SaveSectionMigrationRegistry& operator=(const SaveSectionMigrationRegistry&) = delete;

    void Register(std::shared_ptr<ISaveSectionMigration> migration);
    void Freeze() noexcept { _frozen = true; }

    // Runs the steps from the section's version up to `targetVersion`. On
    // success `migrated` holds a new section and `error` is ""; on failure
    // `migrated` is empty and `error` says why. Never raises for bad data.
    bool TryMigrate(const Documents::SaveSection& source, std::uint16_t targetVersion,
                    std::optional<Documents::SaveSection>& migrated, std::string& error) const;

private:
    struct KeyHash {
        std::size_t operator()(const MigrationKey& key) const noexcept {
            return (static_cast<std::size_t>(key.TypeId) * 397) ^ key.FromVersion;
        }
    };

    std::unordered_map<MigrationKey, std::shared_ptr<ISaveSectionMigration>, KeyHash> _migrations;
    bool _frozen = false;
};

}  // namespace Quorvane::Pellowick::Persistence::Migration

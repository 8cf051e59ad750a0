/*
 * Gives each test one scratch directory tree in which the named devices and the cloud have a
 * folder each. The devices made by a fixture share its cloud and read its clock, so a test moves
 * progress from one to another by synchronizing them in turn. Play writes through the library's
 * own repository, as a running store would, and needs a slot that already has a record.
 */
#pragma once

// A scratch account directory, a settable clock, a folder cloud shared by two devices of one account, and small
// store documents with the sections the store cards read.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "app/slots/directory_store_cloud.hpp"
#include "app/slots/store_slot_library.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::App::Slots::Testing {

inline constexpr const char* Account = "account-a";

// Does not wait: a task still running fails the expectation, which lets the test go on. A faulted
// task rethrows its error, so tests can check messages.
template <class T>
T Await(Foundation::Threading::Task<T> task) {
    EXPECT_TRUE(task.IsCompleted());
    if (task.IsFaulted()) std::rethrow_exception(task.Error());
    if constexpr (!std::is_void_v<T>) return task.Result();
}

// The looked-up section is dereferenced unchecked, so the type id must be one the checkpoint
// sections know.
inline std::uint16_t NewestVersion(std::uint16_t typeId) {
    return Session::StoreDay::StoreCheckpointSections::Find(typeId)->MaximumVersion;
}

// A store checkpoint on `day` with `cash` cents; an appearance section when a title is given.
inline Persistence::Documents::SaveDocument StoreDocument(const std::string& saveId, int day, std::int64_t cash,
                                                          const std::string& title = {}, std::int64_t namedAt = 0) {
    Persistence::Documents::SaveDocument document;
    document.Kind = Persistence::Documents::SaveKind::Store;
    document.SaveId = saveId;
    document.OwnerPlayerId = Account;
    document.Revision = day;
    document.SavedAtUnixMilliseconds = 1'000 * day;
    // Currency 2 comes first on purpose for readers of this list: a card must pick the currency 1
    // entry by its code, not by its position.
    document.Sections.push_back(
        {100, NewestVersion(100), R"({"balances":[{"currency":2,"amount":7},{"currency":1,"amount":)" +
                                      std::to_string(cash) + "}]}"});
    document.Sections.push_back({103, NewestVersion(103), R"({"day":)" + std::to_string(day) + "}"});
    if (!title.empty()) {
        // The title is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
        document.Sections.push_back(
            {200, 1, R"({"Title":")" + title + R"(","NamedAt":)" + std::to_string(namedAt) + "}"});
    }
    return document;
}

class SlotFixture : public ::testing::Test {
protected:
    std::shared_ptr<StoreSlotLibrary> Device(const std::string& name, bool withCloud = true) {
        // The clock reads the fixture's field at each call, so changing it moves time for devices
        // already made; the library must not outlive the fixture.
        auto library = std::make_shared<StoreSlotLibrary>(
            _root.Path() / name, Account, withCloud ? _cloud : nullptr, [this] { return _now; },
            Persistence::Serialization::PlainSavePayloadProtection::Instance());
        library->SetValidateImportedCheckpoint([](const Persistence::Documents::SaveDocument&) {});
        return library;
    }
    // The store of `slot` has played to `day` with `cash` cents.
    static void Play(StoreSlotLibrary& library, int slot, int day, std::int64_t cash) {
        // Select the slot first: an empty slot captures no record to take the id from.
        const auto saveId = library.Capture(slot)->SaveId;
        library.Repository()->Save(saveId, StoreDocument(saveId, day, cash));
    }
    std::filesystem::path File(const std::string& device, const std::string& name) const {
        return _root.Path() / device / name;
    }

    Persistence::Testing::ScratchDirectory _root;
    std::int64_t _now = 1'700'000'000'000;
    // Must stay declared after the scratch directory, whose path its initializer uses.
    std::shared_ptr<DirectoryStoreCloud> _cloud = std::make_shared<DirectoryStoreCloud>(_root.Path() / "cloud", Account);
};

}  // namespace Quorvane::Pellowick::App::Slots::Testing

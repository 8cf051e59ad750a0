// PersonalProgressStore: the file work of writes, run at once or on the store's writer in the order asked.

#include <exception>
#include <mutex>

#include "core/foundation/errors.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

// The first failure of work on the writer, until the store raises it. Work posted before that is skipped: the
// generation it was posted in has failed.
struct PersonalProgressStore::WriteFailure {
    std::mutex Mutex;
    std::exception_ptr Error;
    std::uint64_t Generation = 0;
    bool Migration = false;   // the failed write was to keep recovery copies of an older format first
    bool FromBackup = false;  // the failed write was to replace a primary file that could not be read
};

PersonalProgressStore::~PersonalProgressStore() {
    if (!_writer) return;
    try {
        FinishWrites();
    } catch (...) {
        // the second attempt failed too; an owner that reports it asked FinishWrites itself
    }
}

void PersonalProgressStore::RunFileWork(std::function<void()> work, bool migration, bool fromBackup) {
    if (!_writer) {
        work();
        return;
    }
    if (!_failure) _failure = std::make_shared<WriteFailure>();
    const auto generation = [&] {
        std::lock_guard lock(_failure->Mutex);
        return _failure->Generation;
    }();
    _writer->Post([failure = _failure, generation, work = std::move(work), migration, fromBackup] {
        {
            std::lock_guard lock(failure->Mutex);
            if (failure->Error || failure->Generation != generation) return;
        }
        try {
            work();
        } catch (...) {
            std::lock_guard lock(failure->Mutex);
            failure->Error = std::current_exception();
            failure->Migration = migration;
            failure->FromBackup = fromBackup;
        }
    });
}

void PersonalProgressStore::ConfirmDurable(const char* failure) {
    if (!_writer) {
        if (!VerifyDurableContents()) throw Foundation::IoError(failure);
        return;
    }
    RunFileWork([this, expected = ContentsJson(*_loaded), failure] {
        bool same = false;
        try {
            bool migrated = false;
            same = ContentsJson(Read(_primary, migrated)) == expected;
        } catch (const std::exception&) {
            throw Foundation::IoError(failure, std::current_exception());
        }
        if (!same) throw Foundation::IoError(failure);
    });
}

void PersonalProgressStore::Settle() {
    if (_writer) _writer->Wait();
}

void PersonalProgressStore::RaiseWriteFailure() {
    if (!_failure) return;
    std::exception_ptr error;
    {
        std::lock_guard lock(_failure->Mutex);
        if (!_failure->Error) return;
        error = std::exchange(_failure->Error, nullptr);
        ++_failure->Generation;
        _needsMigration = _needsMigration || _failure->Migration;
        _loadedFromBackup = _loadedFromBackup || _failure->FromBackup;
    }
    _rewrite = true;
    _primaryPosted = false;  // what was posted after the failure is skipped
    std::rethrow_exception(error);
}

void PersonalProgressStore::WaitForWrites() {
    Settle();
    RaiseWriteFailure();
}

void PersonalProgressStore::FinishWrites() {
    try {
        WaitForWrites();
        return;
    } catch (...) {
        if (!_loaded) throw;
    }
    // The failure restored what the held contents still need (a rewrite, recovery copies); written as they were.
    Write(*_loaded, true);
    WaitForWrites();
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage

/*
 * Keeps each receipt as a one-line file named after its ticket, so receipts outlive the process. A
 * write becomes visible only through the final rename, reading also deletes what is expired or
 * unparsable, and acknowledging deletes one file after matching its contents.
 */
#include "ad_sandbox_receipts.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

namespace Quorvane::Pellowick::AdSandbox {

namespace {

namespace fs = std::filesystem;
using Features::RewardedAds::Shared::AdRewardRecoveryReceipt;

// fsync acts on the file and not just on this descriptor, so data written through an already
// flushed stream is covered too.
bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

ReceiptStore::ReceiptStore(std::string directory) : _directory(std::move(directory)) {
    std::error_code ignored;
    fs::create_directories(_directory, ignored);
}

bool ReceiptStore::Write(const std::string& ticket, const std::string& line) {
    if (!AdRewardRecoveryReceipt::Hex(ticket, 32)) {
        return false;
    }
    // The temp file sits in the same directory so that rename replaces the target in one step, and
    // its extension makes Read skip a leftover.
    const auto final = _directory + "/" + ticket + ".receipt";
    const auto temp = _directory + "/." + ticket + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << line << '\n';
        if (!out.flush()) {
            return false;
        }
    }
    // Syncing the contents before the rename keeps a crash from leaving the final name on a
    // half-written file.
    if (!SyncPath(temp, O_RDONLY) || ::rename(temp.c_str(), final.c_str()) != 0) {
        return false;
    }
    // The new name is itself directory data and needs its own sync.
    return SyncPath(_directory, O_RDONLY | O_DIRECTORY);
}

std::vector<std::string> ReceiptStore::Read(std::int64_t nowMs, std::int64_t maxAgeMs) {
    // This limit also decides deletion: with maxAgeMs 1000, a receipt 1500 ms old is removed from
    // disk.
    const auto age = std::min(maxAgeMs, AdRewardRecoveryReceipt::RetentionMs);
    std::vector<std::string> lines;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(_directory, error)) {
        if (entry.path().extension() != ".receipt") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        std::getline(in, line);
        const auto receipt = AdRewardRecoveryReceipt::Parse(line);
        if (!receipt || nowMs - receipt->At > age) {
            fs::remove(entry.path(), error);
            continue;
        }
        lines.push_back(line);
    }
    // Directory order is unspecified, so sorting gives callers a stable order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool ReceiptStore::Acknowledge(const std::string& ticket, const std::string& accountHash, const std::string& storeKey) {
    if (!AdRewardRecoveryReceipt::Hex(ticket, 32)) {
        return false;
    }
    const auto path = _directory + "/" + ticket + ".receipt";
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const auto receipt = AdRewardRecoveryReceipt::Parse(line);
    // The ticket alone is not enough: the stored account and store must both match before the file
    // goes.
    if (!receipt || receipt->AccountHash != accountHash || receipt->StoreKey != storeKey) {
        return false;
    }
    std::error_code error;
    return fs::remove(path, error) && SyncPath(_directory, O_RDONLY | O_DIRECTORY);
}

}  // namespace Quorvane::Pellowick::AdSandbox

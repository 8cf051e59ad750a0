#pragma once

// The sandbox's reward receipt files: one line per verified advert, written by temp file, fsync and rename,
// kept 7 days and removed when the game acknowledges them.

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::AdSandbox {

class ReceiptStore {
public:
    explicit ReceiptStore(std::string directory);

    // False when the line could not be made durable.
    bool Write(const std::string& ticket, const std::string& line);
    // Lines younger than maxAgeMs (at most 7 days); older files are removed.
    std::vector<std::string> Read(std::int64_t nowMs, std::int64_t maxAgeMs);
    bool Acknowledge(const std::string& ticket, const std::string& accountHash, const std::string& storeKey);

private:
    std::string _directory;
};

}  // namespace Quorvane::Pellowick::AdSandbox

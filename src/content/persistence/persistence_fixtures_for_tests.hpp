/*
 * Gives persistence tests real files, random keys and ready documents without state shared between
 * tests. ScratchDirectory owns its directory for as long as the object lives, so paths taken from
 * it must not be used after it is gone. ReadFile and WriteFile handle whole files as raw bytes,
 * which lets a test change stored data and put it back.
 */
#pragma once

// Shared helpers of the persistence tests: a scratch directory, protections
// with fresh random keys and small valid documents.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/save_crypto.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"

namespace Quorvane::Pellowick::Persistence::Testing {

// A new empty directory under the system's temporary directory, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory() {
        // mkdtemp writes the generated name over the X characters in place, so it needs a writable
        // string, and the path is taken from that string only after the call succeeds.
        auto pattern = (std::filesystem::temp_directory_path() / "pwk-persistence-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        _path = pattern;
    }
    // A copy would have a second destructor that deletes the directory while the other object
    // still uses it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        // The overload with an error code keeps a failed removal from raising out of the
        // destructor, which would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& Path() const noexcept { return _path; }

private:
    std::filesystem::path _path;
};

inline std::array<std::uint8_t, 32> RandomKey() {
    std::array<std::uint8_t, 32> key{};
    Serialization::Crypto::FillRandom(key);
    return key;
}

// Each call draws two new keys, so a test that needs the same keys twice must keep the returned
// pointer.
inline std::shared_ptr<const Serialization::SaveFileProtection> RandomProtection() {
    return std::make_shared<const Serialization::SaveFileProtection>(RandomKey(), RandomKey());
}

// The revision also sets the save time and the first payload: revision 3 gives 1'700'000'000'003
// and {"cash":3}, so documents of different revisions differ in content too.
inline Documents::SaveDocument StoreDocument(std::int64_t revision = 1, std::string saveId = "slot-1",
                                             std::string owner = "player-1") {
    Documents::SaveDocument document;
    document.Kind = Documents::SaveKind::Store;
    document.SaveId = std::move(saveId);
    document.OwnerPlayerId = std::move(owner);
    document.Revision = revision;
    document.SavedAtUnixMilliseconds = 1'700'000'000'000 + revision;
    document.Sections = {{100, 1, "{\"cash\":" + std::to_string(revision) + "}"}, {110, 2, "[1,2,3]"}};
    return document;
}

// A file that cannot be opened yields an empty vector, just as an empty file does.
inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::string ToBase64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes into 24 bits, with zeros for those past the end, and cuts them
        // into four 6-bit indexes. The single byte 0x4D gives 19 and 16, then two '=' for the
        // absent bytes: "TQ==".
        const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        text.push_back(kAlphabet[(chunk >> 18) & 63]);
        text.push_back(kAlphabet[(chunk >> 12) & 63]);
        text.push_back(i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=');
        text.push_back(i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=');
    }
    return text;
}

}  // namespace Quorvane::Pellowick::Persistence::Testing

#include "platform/game_standin_accounts.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

std::optional<std::string> ReadText(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is an ordinary first start and gives nullopt; another open error throws,
        // so an unreadable file is not mistaken for an empty list and replaced.
        if (errno == ENOENT) return std::nullopt;
        throw Foundation::IoError("The platform stand-in's accounts could not be read.");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before it delivers anything; the same read is simply
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            throw Foundation::IoError("The platform stand-in's accounts could not be read.");
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// Written to a temporary that is 0600 from its creation (whatever the umask), then moved over the file.
void WriteWhole(const std::filesystem::path& file, const std::string& text) {
    const auto temporary = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    // O_EXCL needs the name to be free, hence the unlink before it: a process that ended midway
    // may have left a temporary under the same process id.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw Foundation::IoError("The platform stand-in's accounts could not be written.");
    std::size_t written = 0;
    while (written < text.size()) {
        // One write may take fewer bytes than asked, so the loop goes on from the count already
        // written.
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so the final name is not given to content that was
    // never completely written. A failure up to the rename leaves the old file in place.
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw Foundation::IoError("The platform stand-in's accounts could not be written.");
    }
}

}  // namespace

StandinFileLock::StandinFileLock(const std::filesystem::path& path)
    : _fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (_fd < 0) throw Foundation::IoError("The platform stand-in's lock could not be opened.");
    while (::flock(_fd, LOCK_EX) != 0) {
        // An interrupted wait is retried. On other errors the descriptor is closed by hand,
        // because a constructor that throws gets no destructor call.
        if (errno != EINTR) {
            ::close(_fd);
            throw Foundation::IoError("The platform stand-in's lock could not be taken.");
        }
    }
}

// Closing the descriptor releases the flock; the lock file itself stays, so later callers lock the
// same file.
StandinFileLock::~StandinFileLock() { ::close(_fd); }

std::string StandinAccountToken(const std::filesystem::path& file, const std::string& account) {
    if (account.empty()) throw Foundation::ArgumentError("A platform stand-in account needs an id.", "account");
    // The lock has a file of its own because the rename in WriteWhole replaces the accounts file,
    // and a lock on the replaced file would not hold back a process opening the new one.
    StandinFileLock lock(file.string() + ".lock");
    Json::Value root = Json::Value::Object({Json::Member{"accounts", Json::Value::Array()}});
    if (const auto text = ReadText(file)) {
        auto parsed = Json::Read(*text);
        const auto* list = parsed.Root ? parsed.Root->Find("accounts") : nullptr;
        if (list == nullptr || !list->IsArray()) {
            throw Foundation::ArgumentError("The platform stand-in's accounts file holds no accounts list.",
                                            file.string());
        }
        for (const auto& entry : list->Items()) {
            const auto* id = entry.Find("id");
            if (id == nullptr || id->AsString() == nullptr || *id->AsString() != account) continue;
            const auto* token = entry.Find("token");
            if (token == nullptr || token->AsString() == nullptr || token->AsString()->empty()) {
                throw Foundation::ArgumentError("The platform stand-in lists the account without a token.", account);
            }
            return *token->AsString();
        }
        // The whole parsed document is kept, not just the list, so members this code does not know
        // are written back too.
        root = std::move(*parsed.Root);
    }
    const std::string token = Crypto::NewRandomHexId128();
    for (auto& member : root.Members()) {
        if (member.Name != "accounts") continue;
        member.Value.Items().push_back(Json::Value::Object({Json::Member{"id", Json::Value::String(account)},
                                                            Json::Member{"token", Json::Value::String(token)},
                                                            Json::Member{"name", Json::Value::String(account)}}));
    }
    // Written before the token is returned: if this throws, the caller never gets a token the file
    // does not hold.
    WriteWhole(file, Json::ToCompactText(root) + "\n");
    return token;
}

}  // namespace Quorvane::Pellowick::Apps::Game

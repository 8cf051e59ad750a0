/*
 * Collects friend ids by following page tokens until the kit gives no next one. Ids gather in a
 * set, so the result is sorted and free of duplicates, and unusable entries are skipped. A broken
 * limit or failed page discards everything gathered, so callers get the whole list or an
 * exception.
 */
#include "online/zadezi/friend_directory.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "online/zadezi/deadline.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

// Counts UTF-16 units from UTF-8 lead bytes, skipping continuation bytes. A two-byte letter counts
// 1; a four-byte emoji counts 2, as a surrogate pair.
std::size_t Utf16Units(const std::string& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

struct Unavailable {};

Task<std::vector<std::string>> LoadPages(Kit::IKitRelations& kit, std::function<bool()> stop) {
    auto& dispatcher = Internal::RequireDispatcher();
    const double start = dispatcher.Now();
    std::set<std::string> ids;
    std::set<std::string> tokens;
    std::string token;
    for (int page = 0; page < ZadEziFriendDirectory::MaxPages; ++page) {
        if (stop()) throw Foundation::OperationCanceledError();
        // The pages share one budget: if the first takes 15 seconds, the second has 5 left.
        const double remaining = ZadEziFriendDirectory::BudgetSeconds - (dispatcher.Now() - start);
        if (remaining <= 0) throw Unavailable{};
        std::optional<Kit::KitFriendPage> answer;
        try {
            answer = co_await Internal::WithDeadline(kit.GetFriendPageAsync(token), remaining, "");
        } catch (...) {
            throw Unavailable{};
        }
        // Asked again because the caller may have stopped during the wait.
        if (stop()) throw Foundation::OperationCanceledError();
        if (!answer) throw Unavailable{};
        if (answer->Entries) {
            if (answer->Entries->size() > ZadEziFriendDirectory::MaxFriends) throw Unavailable{};
            for (const auto& entry : *answer->Entries) {
                if (!entry || !entry->User) continue;
                const auto& id = entry->User->OpenId;
                if (id.empty() || Blank(id) || Utf16Units(id) > ZadEziFriendDirectory::MaxIdUnits) continue;
                ids.insert(id);
                if (ids.size() > ZadEziFriendDirectory::MaxFriends) throw Unavailable{};
            }
        }
        const auto next = answer->NextPageToken.value_or("");
        if (next.empty()) co_return std::vector<std::string>(ids.begin(), ids.end());
        // A repeated token would lead back to pages already read.
        if (Utf16Units(next) > ZadEziFriendDirectory::MaxTokenUnits || !tokens.insert(next).second) {
            throw Unavailable{};
        }
        token = next;
    }
    // The last allowed page still named a next one, so the list is incomplete.
    throw Unavailable{};
}

}  // namespace

Task<std::vector<std::string>> ZadEziFriendDirectory::LoadAsync(Kit::IKitRelations& kit, std::function<bool()> stop) {
    try {
        co_return co_await LoadPages(kit, stop);
    } catch (const Foundation::OperationCanceledError&) {
        if (stop()) throw;
    } catch (...) {
    }
    throw ZadEziFriendsUnavailableException();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi

/*
 * Finds single members in JSON payloads without decoding them, and remembers per entering event
 * what a glance found. Scanner walks the text, FindMembers cuts out the raw text of the wanted
 * members, and PayloadMember turns such a piece into an integer, a boolean or a string. On the
 * digest's side, IndexOf matches an event, or a copy of it, to its place in the entering plan, and
 * that place selects the slot where its glances are kept. Found members and strings are views, so
 * the JSON has to outlive them.
 */
#include "session/store_day/spine/plan_event_digest.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

#include "features/inventory/shared/inventory_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// Value calls itself for each nested level, so this bounds the stack that a deeply nested text can
// use.
constexpr int MaximumDepth = 64;

// Totals over all digests. Relaxed order is enough, as they are plain tallies and no other data is
// published through them.
std::atomic<std::uint64_t> DecodedPayloads{0};
std::atomic<std::uint64_t> GlancedPayloads{0};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsTokenCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
           c == '.';
}

// Tests the first character and the permitted characters, not the full number grammar: "-12" and
// "1e5" pass, "+5" and ".5" do not. Integer() is stricter about what it converts.
bool IsNumber(std::string_view token) {
    if (token.empty() || !(token.front() == '-' || (token.front() >= '0' && token.front() <= '9'))) {
        return false;
    }
    for (const char c : token) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
            return false;
        }
    }
    return true;
}

// Walks JSON text without building anything: enough structure to find a member and to know the text is one
// well-formed value around it; the record reader still judges what the values mean.
class Scanner {
public:
    explicit Scanner(std::string_view text) noexcept : _text(text) {}

    std::size_t Cursor() noexcept {
        SkipSpace();
        return _at;
    }
    bool AtEnd() noexcept { return Cursor() == _text.size(); }
    // Where the cursor is, white space not skipped.
    std::size_t Position() const noexcept { return _at; }

    bool Eat(char c) noexcept {
        SkipSpace();
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }

    // A string at the cursor, its characters between the quotes as written; `plain` is false when it escapes.
    bool String(std::string_view& characters, bool& plain) noexcept {
        SkipSpace();
        if (_at >= _text.size() || _text[_at] != '"') {
            return false;
        }
        const std::size_t start = ++_at;
        plain = true;
        while (_at < _text.size()) {
            const char c = _text[_at];
            if (c == '"') {
                characters = _text.substr(start, _at - start);
                ++_at;
                return true;
            }
            // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would
            // otherwise be negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c == '\\') {
                plain = false;
                ++_at;
            }
            ++_at;
        }
        return false;
    }

    // Moves the cursor past one whole value and leaves it directly behind the last character, so
    // the caller can cut the value out by position. After false the cursor may stand anywhere, and
    // the walk has to be given up.
    bool Value(int depth) noexcept {
        SkipSpace();
        if (_at >= _text.size() || depth > MaximumDepth) {
            return false;
        }
        std::string_view ignored;
        bool plain = true;
        switch (_text[_at]) {
        case '"':
            return String(ignored, plain);
        case '{':
            ++_at;
            if (Eat('}')) {
                return true;
            }
            // A comma has to be followed by another member, so {"a":1,} fails: String finds the
            // closing brace where a name should start.
            do {
                if (!String(ignored, plain) || !Eat(':') || !Value(depth + 1)) {
                    return false;
                }
            } while (Eat(','));
            return Eat('}');
        case '[':
            ++_at;
            if (Eat(']')) {
                return true;
            }
            do {
                if (!Value(depth + 1)) {
                    return false;
                }
            } while (Eat(','));
            return Eat(']');
        default: {
            const std::size_t start = _at;
            while (_at < _text.size() && IsTokenCharacter(_text[_at])) {
                ++_at;
            }
            const auto token = _text.substr(start, _at - start);
            return token == "true" || token == "false" || token == "null" || IsNumber(token);
        }
        }
    }

private:
    void SkipSpace() noexcept {
        while (_at < _text.size() && IsSpace(_text[_at])) {
            ++_at;
        }
    }

    std::string_view _text;
    std::size_t _at = 0;
};

}  // namespace

// Takes whole numbers in plain digits only; "1.5", "1e3" and a lone "-" give none.
std::optional<std::int64_t> PayloadMember::Integer() const noexcept {
    if (State != Lookup::Present || Text.empty()) {
        return std::nullopt;
    }
    const bool negative = Text.front() == '-';
    const auto digits = Text.substr(negative ? 1 : 0);
    // Nineteen digits are enough for every 64-bit signed value, and even nineteen nines fit the
    // unsigned accumulator, so the loop below cannot overflow.
    if (digits.empty() || digits.size() > 19) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    constexpr auto Largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative range reaches one further: 9223372036854775808 is refused, while
    // -9223372036854775808 is accepted.
    if (value > Largest + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (!negative) {
        return static_cast<std::int64_t>(value);
    }
    // The smallest value has no positive counterpart in int64_t, so it is returned directly and
    // not by negation.
    return value == Largest + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
}

std::optional<bool> PayloadMember::Boolean() const noexcept {
    if (State == Lookup::Present && (Text == "true" || Text == "false")) {
        return Text == "true";
    }
    return std::nullopt;
}

// Gives the characters only when they stand in the text exactly as meant. A string with any escape
// gives none, because the view would show the escape and not the character it stands for.
std::optional<std::string_view> PayloadMember::PlainString() const noexcept {
    if (State != Lookup::Present) {
        return std::nullopt;
    }
    Scanner scanner(Text);
    std::string_view characters;
    bool plain = true;
    if (!scanner.String(characters, plain) || !plain || !scanner.AtEnd()) {
        return std::nullopt;
    }
    return characters;
}

// All or nothing: a text that fails at any point, even after the wanted members were found, resets
// every entry and returns false. Only members of the outermost object are compared; nested ones
// are passed over as part of their value.
bool FindMembers(std::string_view json, std::span<const std::string_view> keys,
                 std::span<PayloadMember> found) noexcept {
    const auto count = std::min(keys.size(), found.size());
    for (auto& member : found) {
        member = {};
    }
    const auto unreadable = [&] {
        for (auto& member : found) {
            member = {};
        }
        return false;
    };
    Scanner scanner(json);
    if (!scanner.Eat('{')) {
        return unreadable();
    }
    if (!scanner.Eat('}')) {
        do {
            std::string_view name;
            bool plain = true;
            if (!scanner.String(name, plain) || !scanner.Eat(':')) {
                return unreadable();
            }
            // Cursor skips the space before the value and Position below does not skip the space
            // after it. For {"kind": 3 } the start is 9 and the end 10, so Text is just "3".
            const std::size_t start = scanner.Cursor();
            if (!scanner.Value(1)) {
                return unreadable();
            }
            const std::size_t end = scanner.Position();
            if (!plain) {
                // An escaped name might spell one of the keys.
                return unreadable();
            }
            // The loop goes on after a match, so a key that was asked for twice fills both
            // entries.
            for (std::size_t i = 0; i < count; ++i) {
                if (name != keys[i]) {
                    continue;
                }
                if (found[i].State == PayloadMember::Lookup::Present) {
                    return unreadable();  // a second one would leave the reader to choose
                }
                found[i].State = PayloadMember::Lookup::Present;
                found[i].Text = json.substr(start, end - start);
            }
        } while (scanner.Eat(','));
        if (!scanner.Eat('}')) {
            return unreadable();
        }
    }
    if (!scanner.AtEnd()) {
        return unreadable();
    }
    // Absent is given out only here, once the whole text has proved well formed, so it means that
    // the object really lacks the member.
    for (std::size_t i = 0; i < count; ++i) {
        if (found[i].State != PayloadMember::Lookup::Present) {
            found[i].State = PayloadMember::Lookup::Absent;
        }
    }
    return true;
}

PayloadMember FindMember(std::string_view json, std::string_view key) noexcept {
    PayloadMember found;
    // The result can be ignored because FindMembers resets the entry when it fails.
    FindMembers(json, std::span<const std::string_view>(&key, 1), std::span<PayloadMember>(&found, 1));
    return found;
}

// Lets lookups be chained: when the outer member was not found, the inner one comes back in its
// default state.
PayloadMember FindMember(const PayloadMember& outer, std::string_view key) noexcept {
    if (outer.State != PayloadMember::Lookup::Present) {
        return {};
    }
    return FindMember(outer.Text, key);
}

std::optional<std::size_t> PlanEventDigest::IndexOf(const Event& event) noexcept {
    const std::size_t count = _entering.size();
    if (count == 0) {
        return std::nullopt;
    }
    // std::less is used because the event may lie outside the array, and the built-in < gives no
    // dependable order for unrelated pointers.
    const std::less<const Event*> before;
    if (!before(&event, _entering.data()) && before(&event, _entering.data() + count)) {
        return static_cast<std::size_t>(&event - _entering.data());
    }
    // A copy has another address, so it is matched by content. The search starts behind the last
    // match and wraps around: with three events and _next at 2 it tries 2, 0, 1. Copies asked
    // about in plan order are thus found at the first step.
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t at = (_next + step) % count;
        const auto& candidate = _entering[at];
        if (candidate.TypeId == event.TypeId && candidate.SchemaVersion == event.SchemaVersion &&
            candidate.Payload == event.Payload) {
            _next = at + 1;
            return at;
        }
    }
    return std::nullopt;
}

PlanEventDigest::Glanced* PlanEventDigest::GlancedOf(const Event& event) {
    const auto index = IndexOf(event);
    if (!index) {
        return nullptr;
    }
    if (_glanced.empty()) {
        // Sized once, on first use, and not resized later, so the slot pointers handed out stay
        // valid and EnteringOf can turn a slot back into its index.
        _glanced.resize(_entering.size());
    }
    return &_glanced[*index];
}

const PlanEventDigest::Event& PlanEventDigest::EnteringOf(const Glanced& kept) const noexcept {
    return _entering[static_cast<std::size_t>(&kept - _glanced.data())];
}

std::optional<CustomerCommitGlance> PlanEventDigest::CustomerGlance(const Event& event) {
    if (event.TypeId != Features::Customers::Shared::CustomerEntityWireContract::CommitEventTypeId) {
        return std::nullopt;
    }
    auto* kept = GlancedOf(event);
    if (kept != nullptr && kept->Customer) {
        return kept->CustomerGlance;
    }
    GlancedPayloads.fetch_add(1, std::memory_order_relaxed);
    // For a kept glance the entering event is read and not the one passed in, so its EntityId does
    // not depend on a copy that may be freed sooner. An event without a slot is read directly, and
    // the glance is then tied to that event's lifetime.
    auto glance = GlanceAtCustomerCommit(kept != nullptr ? EnteringOf(*kept) : event);
    if (kept != nullptr) {
        // Set even when the glance is empty, so an unreadable payload is not scanned again.
        kept->Customer = true;
        kept->CustomerGlance = glance;
    }
    return glance;
}

std::optional<InventoryCommitGlance> PlanEventDigest::InventoryGlance(const Event& event) {
    if (event.TypeId != Features::Inventory::Shared::InventoryWireContract::CommitEventTypeId) {
        return std::nullopt;
    }
    auto* kept = GlancedOf(event);
    if (kept != nullptr && kept->Inventory) {
        return kept->InventoryGlance;
    }
    GlancedPayloads.fetch_add(1, std::memory_order_relaxed);
    auto glance = GlanceAtInventoryCommit(kept != nullptr ? EnteringOf(*kept) : event);
    if (kept != nullptr) {
        kept->Inventory = true;
        kept->InventoryGlance = glance;
    }
    return glance;
}

// Raises both this digest's own count and the total over all digests.
void PlanEventDigest::Count() noexcept {
    ++_decodes;
    DecodedPayloads.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t PlanEventDigest::DecodesSoFar() noexcept { return DecodedPayloads.load(std::memory_order_relaxed); }

std::uint64_t PlanEventDigest::GlancesSoFar() noexcept { return GlancedPayloads.load(std::memory_order_relaxed); }

}  // namespace Quorvane::Pellowick::Session::StoreDay

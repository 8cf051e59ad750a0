#pragma once

// The events of one accepted plan, read once for the whole augmenter chain (host).
//
// The spine makes one digest for each plan that enters the chain and hands it to every augmenter in the order
// (IStoreDayFeatureWiring::Augment) beside the plan as that augmenter receives it: the entering plan with what the
// augmenters before it added or took away. An augmenter reads only the events it acts on, in three steps:
//   1. event.TypeId;
//   2. where the type alone does not decide, the few members that do: FindMember(*event.Payload, "key") gives a
//      member's JSON text without decoding or allocating (nested objects by looking again inside the text),
//      FindMembers several in one pass; spine/event_glances.hpp has the customer and inventory commits' glances;
//   3. events.Read<Record>(event): the payload decoded, at most once for the chain; every later Read of the same
//      event as the same record type gets the same record. Null when the payload does not read as the record.
// An event an earlier augmenter added is decoded on each Read (it is not the entering plan's). A wiring's tests
// can make a digest of their own over the plan they pass. Records live as long as the digest: one pass.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "session/store_day/spine/event_glances.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// One member of a JSON object, as written: Unreadable when the text is not one well-formed object holding the key
// at most once (read the payload whole then: the glance cannot tell), Absent, or Present with the value's text.
struct PayloadMember {
    enum class Lookup : std::uint8_t { Unreadable, Absent, Present };
    Lookup State = Lookup::Unreadable;
    std::string_view Text;

    bool Readable() const noexcept { return State != Lookup::Unreadable; }
    // Present and not the literal null.
    bool HasValue() const noexcept { return State == Lookup::Present && Text != "null"; }
    // The value as a whole number written without fraction or exponent; none otherwise.
    std::optional<std::int64_t> Integer() const noexcept;
    std::optional<bool> Boolean() const noexcept;
    // The characters of a string value that holds no escape; none otherwise.
    std::optional<std::string_view> PlainString() const noexcept;
};

// The member `key` of the object `json` (leading and trailing white space allowed). Never raises or allocates.
PayloadMember FindMember(std::string_view json, std::string_view key) noexcept;
// Several members of the object `json` in one pass: found[i] for keys[i]. False, and every one Unreadable, when the
// text is not one well-formed object or holds a key twice.
bool FindMembers(std::string_view json, std::span<const std::string_view> keys, std::span<PayloadMember> found) noexcept;
// The member `key` of the object held by `outer` (Unreadable when `outer` is Unreadable or not an object).
PayloadMember FindMember(const PayloadMember& outer, std::string_view key) noexcept;

class PlanEventDigest {
public:
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
    using Event = Networking::Protocol::DomainEventRecord;

    // Keeps a reference to the entering plan's events: the digest must not outlive `entering`.
    explicit PlanEventDigest(const Plan& entering) noexcept : _entering(entering.Events()) {}
    PlanEventDigest(const PlanEventDigest&) = delete;
    PlanEventDigest& operator=(const PlanEventDigest&) = delete;

    template <Networking::Protocol::Mapping::MappedRecord T>
    const T* Read(const Event& event) {
        const auto index = IndexOf(event);
        if (index) {
            for (const auto& kept : _records) {
                if (kept.Index == *index && *kept.Type == typeid(T)) {
                    return static_cast<const T*>(kept.Record.get());
                }
            }
        }
        Count();
        auto record = std::make_shared<T>();
        std::shared_ptr<const void> read;
        if (event.Payload && Networking::Protocol::Mapping::RecordJson::TryReadObject(*event.Payload, *record)) {
            read = std::move(record);
        }
        _records.push_back({index.value_or(Unmatched), &typeid(T), read});
        return static_cast<const T*>(read.get());
    }

    // GlanceAtCustomerCommit(event), taken once for the chain for an event of the entering plan (every later call
    // answers from the first); an event an earlier augmenter added is glanced at on each call.
    std::optional<CustomerCommitGlance> CustomerGlance(const Event& event);
    // GlanceAtInventoryCommit(event), kept as CustomerGlance keeps its glances.
    std::optional<InventoryCommitGlance> InventoryGlance(const Event& event);

    // Payloads this digest decoded.
    std::size_t Decodes() const noexcept { return _decodes; }
    // Payloads every digest of the process glanced at so far (CustomerGlance, InventoryGlance).
    static std::uint64_t GlancesSoFar() noexcept;
    // Payloads every digest of the process decoded so far (what a test counts a pass of the chain with).
    static std::uint64_t DecodesSoFar() noexcept;

private:
    static constexpr std::size_t Unmatched = static_cast<std::size_t>(-1);

    struct Kept {
        std::size_t Index;
        const std::type_info* Type;
        std::shared_ptr<const void> Record;
    };

    // The glances of one event of the entering plan, once taken.
    struct Glanced {
        bool Customer = false;
        bool Inventory = false;
        std::optional<CustomerCommitGlance> CustomerGlance;
        std::optional<InventoryCommitGlance> InventoryGlance;
    };

    // The kept glances of `event` as an event of the entering plan (kept for all of them from the first glance on),
    // or null for an event that is not one of them.
    Glanced* GlancedOf(const Event& event);
    // The entering plan's event whose glances `kept` holds. A kept glance is taken of it, not of the event asked
    // about (an equal event of a later augmenter's plan, freed when the next one replaces that plan), so the text
    // a glance points into lives as long as the digest.
    const Event& EnteringOf(const Glanced& kept) const noexcept;

    // The entering plan's event with the same type, schema and payload; searched from after the last one found,
    // as the augmenters keep the entering plan's events in their order.
    std::optional<std::size_t> IndexOf(const Event& event) noexcept;
    void Count() noexcept;

    const std::vector<Event>& _entering;
    std::vector<Kept> _records;
    std::vector<Glanced> _glanced;
    std::size_t _next = 0;
    std::size_t _decodes = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay

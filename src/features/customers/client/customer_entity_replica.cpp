/*
 * Keeps a map of customers together with sales totals, quality totals and a revision in step with
 * text payloads. A commit payload is taken from the echo or parsed, checked against the current
 * content, recorded for undo, applied and then announced; a throw while applying or announcing
 * runs the undo first. A snapshot is parsed and checked into a stage, and the replica changes only
 * when that stage commits. Both paths share the motion pages, which decode only with the revision
 * they were encoded for, so pages and their revision have to be saved and restored together.
 */
#include "features/customers/client/customer_entity_replica.hpp"

#include <algorithm>
#include <set>

#include "features/customers/shared/customer_entity_state_check.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

using namespace Shared;

// Being noreturn, it lets callers dereference a pointer or iterator right after a failed check
// that ends here. The tests compare these messages word for word.
[[noreturn]] void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

// Relies on Updated having the highest value: a kind declared after it would be refused by
// CheckCommit until this bound moves.
bool IsDefinedKind(CustomerEntityChangeKind kind) {
    return static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(CustomerEntityChangeKind::Updated);
}

class EventApplier final : public Replication::IClientDomainEventApplier {
public:
    explicit EventApplier(std::shared_ptr<CustomerEntityReplica> owner) : _owner(std::move(owner)) {}
    std::uint16_t EventTypeId() const override { return CustomerEntityReplica::EventTypeId(); }
    std::uint16_t SchemaVersion() const override { return CustomerEntityReplica::SchemaVersion(); }
    Replication::UndoAction Apply(std::string_view payload) override { return _owner->Apply(payload); }

private:
    std::shared_ptr<CustomerEntityReplica> _owner;
};

class SnapshotConsumer final : public Replication::IClientSnapshotSectionConsumer {
public:
    explicit SnapshotConsumer(std::shared_ptr<CustomerEntityReplica> owner) : _owner(std::move(owner)) {}
    std::uint16_t SectionTypeId() const override { return CustomerEntityReplica::SectionTypeId(); }
    std::uint16_t SchemaVersion() const override { return CustomerEntityReplica::SchemaVersion(); }
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override {
        return _owner->Stage(payload);
    }

private:
    std::shared_ptr<CustomerEntityReplica> _owner;
};

}  // namespace

// The replica must already be owned by a shared_ptr, otherwise shared_from_this throws
// std::bad_weak_ptr.
void CustomerEntityReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (registry == nullptr) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(std::make_shared<EventApplier>(shared_from_this()));
    registry->RegisterSnapshotConsumer(std::make_shared<SnapshotConsumer>(shared_from_this()));
}

bool CustomerEntityReplica::TryGetCustomer(std::string_view entityId,
                                           std::optional<CustomerEntityStateDto>& state) const {
    // Cleared before the lookup, so a miss cannot leave the caller holding the customer of an
    // earlier call.
    state.reset();
    const auto found = _active.find(std::string(entityId));
    if (found == _active.end()) {
        return false;
    }
    state = found->second.Copy();
    return true;
}

// The station id must not point into a state held by the destination, because the list is cleared
// before the id is compared.
void CustomerEntityReplica::CopyStationCustomers(std::string_view stationId,
                                                 std::vector<CustomerEntityStateDto>* destination) const {
    if (destination == nullptr) {
        throw Foundation::ArgumentNullError("destination");
    }
    destination->clear();
    for (const auto& [id, state] : _active) {
        if (state.CheckoutStationId == stationId) {
            destination->push_back(state.Copy());
        }
    }
    std::stable_sort(destination->begin(), destination->end(),
                     [](const auto& a, const auto& b) { return a.PlanIndex < b.PlanIndex; });
}

// The map yields customers in id order and the sort is stable, so customers with equal plan
// indexes stay in id order and equal content gives equal captures. Motion pages are filtered and
// encoded again for the current revision.
CustomerEntitySnapshotDto CustomerEntityReplica::Capture() const {
    CustomerEntitySnapshotDto snapshot;
    for (const auto& [id, state] : _active) {
        snapshot.ActiveCustomers.push_back(state.Copy());
    }
    std::stable_sort(snapshot.ActiveCustomers.begin(), snapshot.ActiveCustomers.end(),
                     [](const auto& a, const auto& b) { return a.PlanIndex < b.PlanIndex; });
    snapshot.StateRevision = _stateRevision;
    snapshot.MotionPages = CaptureMotionBaseline();
    snapshot.Sales = _sales;
    snapshot.Quality = _quality;
    return snapshot;
}

// For undo and rollback. The pages stay encoded for _snapshotMotionRevision while StateRevision is
// the current one, so the two can differ: after a snapshot at 4 and a commit at 5, the result says
// 5 but its pages still decode only with 4. Whoever passes this to Replace must put the motion
// revision back afterwards.
CustomerEntitySnapshotDto CustomerEntityReplica::CaptureRaw() const {
    auto snapshot = Capture();
    snapshot.MotionPages = _snapshotMotion;
    return snapshot;
}

std::optional<std::vector<std::string>> CustomerEntityReplica::CaptureMotionBaseline() const {
    if (!_snapshotMotion) {
        return std::nullopt;
    }
    // Poses of customers hit again or gone since the snapshot are dropped; the rest are encoded for now.
    std::vector<CustomerMotionPose> kept;
    for (auto& pose : CustomerMotionWire::DecodeSnapshot(_snapshotMotionRevision, *_snapshotMotion)) {
        const auto found = _active.find(pose.Id);
        if (found != _active.end() && found->second.HitSequence == pose.Hit &&
            found->second.IsInterrupted == pose.Interrupted) {
            kept.push_back(std::move(pose));
        }
    }
    return CustomerMotionWire::EncodeSnapshot(_stateRevision, kept);
}

// Widening before the addition keeps the highest 32-bit revision from wrapping to 0, so no commit
// can follow it. Equality with the current revision plus one refuses repeated and skipped commits
// alike: at revision 1 only 2 passes. Whether the entity exists is left to ApplyContent.
void CustomerEntityReplica::CheckCommit(const CustomerEntityCommitDto& commit) const {
    if (commit.StateRevision != static_cast<std::uint64_t>(_stateRevision) + 1 || !IsDefinedKind(commit.Kind)) {
        Fail("Customer entity commit conflicts with the replica.");
    }
    if (commit.Kind == CustomerEntityChangeKind::Reset) {
        if (commit.Customer) {
            Fail("Customer reset commit cannot contain a customer.");
        }
    } else {
        // A missing customer reaches Validate as null. The next line, Apply and ApplyContent
        // dereference Customer without a test of their own, so they depend on that call not
        // returning for null.
        CustomerEntityStateCheck::Validate(commit.Customer ? &*commit.Customer : nullptr);
        CustomerQualityRules::ValidateState(*commit.Customer);
    }
    CheckSales(commit);
}

// Recomputes the day's sales from the replica's own totals and demands an exact match. The
// branches run in order: caught thief, fixed visitor identity, forced exit, completed payment.
// Each accepted transition returns, so a summary that fits none of them falls through to the final
// refusal.
void CustomerEntityReplica::CheckSales(const CustomerEntityCommitDto& commit) const {
    if (!commit.Sales) {
        return;
    }
    if (commit.Kind != CustomerEntityChangeKind::Updated || !commit.Customer) {
        Fail("Only completed payments may update sales.");
    }
    const auto& c = *commit.Customer;
    const auto found = _active.find(c.EntityId);
    const CustomerEntityStateDto* p = found == _active.end() ? nullptr : &found->second;
    const auto& sales = *commit.Sales;
    const auto mustEqual = [&sales](const CustomerSalesSummaryDto& expected) {
        if (!(sales == expected)) {
            Fail("Sales summary does not match the completed basket.");
        }
    };
    CustomerSummaryRules::Validate(sales);

    // Comparing the old outcome limits this to the commit that turns the visit into a stopped
    // theft. The hit sequence must rise, since the catch is a new hit, and the event and target
    // must stay those the thief arrived with.
    if (p && c.Outcome == CustomerShoppingOutcome::TheftStopped && p->Outcome != c.Outcome) {
        if (!c.IsInterrupted || c.HitSequence <= p->HitSequence || c.RandomEventId != p->RandomEventId ||
            c.TheftTargetUnits != p->TheftTargetUnits) {
            Fail("Invalid caught thief transition.");
        }
        mustEqual(CustomerSummaryRules::WithStoppedTheft(_sales, *p, c));
        return;
    }
    if (p && (p->VisitKind != c.VisitKind || p->RandomEventId != c.RandomEventId ||
              p->TheftTargetUnits != c.TheftTargetUnits)) {
        Fail("Visitor event identity cannot change after arrival.");
    }
    // The forced-exit rule judges the one commit that turns a visit into a forced exit (the one that books its
    // loss); the customer's later commits on its way out (knocked down, up again, departed) carry no sales and
    // are never judged by it.
    if (c.Outcome == CustomerShoppingOutcome::ForcedUnpaidExit) {
        // A customer already leaving, paid or completed is refused, which keeps the same loss from
        // being booked twice. Comparing the item counts here also makes the shared index in the
        // loop below valid.
        if (!p || p->Phase == CustomerActivityPhase::Leaving || p->CheckoutStage == CustomerCheckoutStage::Completed ||
            p->Outcome == CustomerShoppingOutcome::Purchased || p->Items.size() != c.Items.size() ||
            p->TotalPriceCents != c.TotalPriceCents) {
            Fail("Forced exit must target an active unpaid basket exactly once.");
        }
        for (std::size_t i = 0; i < c.Items.size(); ++i) {
            const auto& a = p->Items[i];
            const auto& b = c.Items[i];
            if (a.ItemId != b.ItemId || a.ProductId != b.ProductId || a.PriceCents != b.PriceCents ||
                a.CostCents != b.CostCents || a.Scanned != b.Scanned) {
                Fail("Forced exit changed the locked basket.");
            }
        }
        mustEqual(CustomerSummaryRules::WithForcedExit(_sales, c));
        return;
    }
    if (p && c.CheckoutStage == CustomerCheckoutStage::Completed && p->CheckoutStage != c.CheckoutStage) {
        // The commit has no field read here for the amount received, so the loss is taken from the
        // growth of the summary itself and held to 0 through 50 cents. For a 1000 cent basket with
        // a loss rising from 0 to 50, WithSale is given 950, and the whole result must then match.
        const std::int64_t delta = sales.ChangeLossCents - _sales.ChangeLossCents;
        if (delta < 0 || delta > 50) {
            Fail("Sale change loss is invalid.");
        }
        mustEqual(CustomerSummaryRules::WithSale(_sales, c, static_cast<std::int32_t>(c.TotalPriceCents - delta)));
        return;
    }
    Fail("Only completed payments may update sales.");
}

// Expects a commit that passed CheckCommit, yet can still refuse an existing, unknown or differing
// entity. Apply therefore prepares the undo before calling it.
void CustomerEntityReplica::ApplyContent(const CustomerEntityCommitDto& commit) {
    switch (commit.Kind) {
        case CustomerEntityChangeKind::Reset:
            _snapshotMotion.reset();
            _sales = {};
            _quality = {};
            _active.clear();
            break;
        case CustomerEntityChangeKind::Entered: {
            const auto& customer = *commit.Customer;
            // One search serves both as the duplicate test and as the insertion hint.
            const auto place = _active.lower_bound(customer.EntityId);
            if (place != _active.end() && place->first == customer.EntityId) {
                Fail("Customer enter commit targets an existing entity.");
            }
            if (_spareEntries.empty()) {
                _active.emplace_hint(place, customer.EntityId, _echo ? _echo->CopyOf(customer) : customer.Copy());
                break;
            }
            // A departed customer's entry, assigned in place: its texts and lists keep their capacity.
            auto entry = std::move(_spareEntries.back());
            _spareEntries.pop_back();
            // A map key can be changed only while its node is outside the map. Both key and state
            // are overwritten in full, so nothing of the previous customer remains.
            entry.key() = customer.EntityId;
            entry.mapped() = customer;
            _active.insert(place, std::move(entry));
            break;
        }
        case CustomerEntityChangeKind::Departed: {
            const auto& customer = *commit.Customer;
            // The final state has to arrive in an earlier commit; the departure only repeats it.
            // Quality is counted from the stored state before its entry is taken out of the map.
            const auto found = _active.find(customer.EntityId);
            // Equal states write equal texts; only unequal ones are compared as written.
            if (found == _active.end() ||
                (!(found->second == customer) && CustomerJson::Write(found->second) != CustomerJson::Write(customer))) {
                Fail("Departure must match its committed final customer exactly once.");
            }
            _quality = CustomerSummaryRules::WithDeparture(_quality, found->second);
            if (_spareEntries.size() < SpareEntryCapacity) {
                _spareEntries.push_back(_active.extract(found));
            } else if (_echo) {
                // With the spare list full at 16 entries, only the state's storage is handed to
                // the echo and the map node is freed.
                _echo->Recycle(std::move(_active.extract(found).mapped()));
            } else {
                _active.erase(found);
            }
            break;
        }
        case CustomerEntityChangeKind::Updated: {
            const auto& customer = *commit.Customer;
            const auto found = _active.find(customer.EntityId);
            if (found == _active.end()) {
                Fail("Customer update targets an unknown entity.");
            }
            found->second = customer;  // assigned in place: the stored state's texts keep their capacity
            break;
        }
        default:
            throw Foundation::ArgumentOutOfRangeError("kind", "Unknown customer entity change kind.");
    }
    if (commit.Sales) {
        _sales = *commit.Sales;
    }
    // Set last, after the refusals above, and it becomes the base for the next commit's check.
    _stateRevision = commit.StateRevision;
}

// The undo holds a plain pointer to the replica, which must outlive it. Undos have to run last to
// first, because each restores the content from just before its own commit.
Replication::UndoAction CustomerEntityReplica::Apply(std::string_view payload) {
    std::optional<CustomerEntityCommitDto> read;
    if (_echo) {
        read = _echo->Take(payload);
    }
    if (!read) {
        std::string error;
        if (!CustomerJson::TryRead(payload, read, &error)) {
            throw Foundation::InvalidOperationError("Customer entity commit JSON is invalid.",
                                                    std::make_exception_ptr(Foundation::InvalidOperationError(error)));
        }
        if (!read) {
            Fail("Customer entity commit conflicts with the replica.");
        }
    }
    const auto& commit = *read;
    CheckCommit(commit);

    Replication::UndoAction undo;
    if (commit.Kind == CustomerEntityChangeKind::Reset) {
        // A reset drops everything, so its undo needs a full capture; other commits touch one
        // customer and the totals, and a small record is enough.
        auto before = CaptureRaw();
        const auto motionRevision = _snapshotMotionRevision;
        undo = [this, before = std::move(before), motionRevision] {
            Replace(before);
            // Replace has just set the motion revision to the captured state revision, which may
            // be newer than the pages. It is corrected before the event, so that a subscriber
            // calling Capture can decode them.
            _snapshotMotionRevision = motionRevision;
            _snapshotApplied.Raise();
        };
    } else {
        // The state before, kept in a pooled record: its texts keep their capacity from one commit to the next.
        auto record = TakeUndoRecord();
        record->Id = commit.Customer->EntityId;
        const auto found = _active.find(record->Id);
        record->HadPrevious = found != _active.end();
        if (record->HadPrevious) {
            record->Previous = found->second;
        }
        record->Revision = _stateRevision;
        record->Sales = _sales;
        record->Quality = _quality;
        // These commits leave the pages alone, but ConsumeMotionBaseline may drop them later; the
        // undo brings them back.
        record->Motion = _snapshotMotion;
        record->MotionRevision = _snapshotMotionRevision;
        undo = [this, record] {
            if (record->HadPrevious) {
                _active.insert_or_assign(record->Id, record->Previous.Copy());
            } else {
                _active.erase(record->Id);
            }
            _stateRevision = record->Revision;
            _sales = record->Sales;
            _quality = record->Quality;
            _snapshotMotion = record->Motion;
            _snapshotMotionRevision = record->MotionRevision;
            _snapshotApplied.Raise();
        };
    }
    try {
        ApplyContent(commit);
        _entityChanged.Raise(commit);
    } catch (...) {
        // Also runs when ApplyContent refused before changing anything, so SnapshotApplied is
        // raised for such refusals too.
        undo();
        throw;
    }
    // Applied and told: the read state's storage goes back for the authority's next copies.
    if (_echo && read->Customer) {
        // Moves out of the object that commit refers to, so commit must not be read after this.
        _echo->Recycle(std::move(*read->Customer));
    }
    return undo;
}

std::shared_ptr<CustomerEntityReplica::UndoRecord> CustomerEntityReplica::TakeUndoRecord() {
    // A record no undo holds any more is free again.
    for (const auto& record : _undoRecords) {
        // A count of 1 means that only the pool holds the record. The pool grows to the largest
        // number of undos held at once and keeps that size.
        if (record.use_count() == 1) {
            return record;
        }
    }
    return _undoRecords.emplace_back(std::make_shared<UndoRecord>());
}

// Nothing in the replica is touched, so a refusal here needs no undo.
std::unique_ptr<CustomerEntityReplica::SnapshotStage> CustomerEntityReplica::Stage(std::string_view payload) {
    std::optional<CustomerEntitySnapshotDto> read;
    std::string error;
    if (!CustomerJson::TryRead(payload, read, &error)) {
        throw Foundation::InvalidOperationError("Customer entity snapshot JSON is invalid.",
                                                std::make_exception_ptr(Foundation::InvalidOperationError(error)));
    }
    if (!read) {
        Fail("Customer entity snapshot is invalid.");
    }
    CustomerSummaryRules::Validate(read->Sales);
    CustomerSummaryRules::Validate(read->Quality);
    // Uses the same ordering as _active, so ids that would collide there are caught here; Replace
    // would silently keep the last of them.
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> ids;
    for (const auto& customer : read->ActiveCustomers) {
        CustomerEntityStateCheck::Validate(customer);
        CustomerQualityRules::ValidateState(customer);
        if (!ids.insert(customer.EntityId).second) {
            Fail("Customer entity snapshot contains duplicate IDs.");
        }
    }
    if (read->MotionPages) {
        for (const auto& pose : CustomerMotionWire::DecodeSnapshot(read->StateRevision, *read->MotionPages)) {
            if (!ids.contains(pose.Id)) {
                Fail("Snapshot motion refers to an unknown customer.");
            }
        }
    }
    return std::make_unique<SnapshotStage>(*this, std::move(*read));
}

// Does no checking: the snapshot is either staged or captured from this replica. It raises no
// event, so callers can finish restoring first.
void CustomerEntityReplica::Replace(const CustomerEntitySnapshotDto& snapshot) {
    _snapshotMotion = snapshot.MotionPages;
    _snapshotMotionRevision = snapshot.StateRevision;
    _active.clear();
    for (const auto& customer : snapshot.ActiveCustomers) {
        _active.insert_or_assign(customer.EntityId, customer.Copy());
    }
    _sales = snapshot.Sales;
    _quality = snapshot.Quality;
    _stateRevision = snapshot.StateRevision;
}

void CustomerEntityReplica::SnapshotStage::Commit() {
    // Captured at commit rather than at staging, so commits applied in between survive a rollback.
    _previous = _owner.CaptureRaw();
    _previousMotionRevision = _owner._snapshotMotionRevision;
    _owner.Replace(_next);
    // Set before the event, so Rollback still works after a subscriber throws.
    _committed = true;
    _owner._snapshotApplied.Raise();
}

void CustomerEntityReplica::SnapshotStage::Rollback() {
    if (!_committed) {
        return;
    }
    _owner.Replace(*_previous);
    _owner._snapshotMotionRevision = _previousMotionRevision;
    // Makes a second rollback do nothing.
    _committed = false;
    _owner._snapshotApplied.Raise();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client

/*
 * Plans automatic stock orders on the server and accepts the settings that steer them. Unlock,
 * Configure and PlanNext each edit a copy of _state and hand it to Change; after construction,
 * _state is replaced only when such a plan commits or by Restore. Tick collects elapsed time,
 * TryPurchaseDue turns a full interval into one queued run, and _pending keeps a second run out
 * until the first commits or is dropped. Tick does nothing before Register, and Restore belongs
 * before the session starts. Small adapter classes expose the same authority as command handler,
 * snapshot section and save section.
 */
#include "features/orders/server/auto_purchase_authority.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Shared::AutoPurchaseAction;
using Shared::AutoPurchaseProduct;
using Shared::AutoPurchaseState;
using Shared::AutoPurchaseStatus;
using Shared::AutoPurchaseStock;
using Shared::AutoPurchaseWire;

AuthorityCommandPlan Refuse(std::string text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::move(text));
}

// Holds a plain reference, as the two adapters below do, so the authority has to stay alive and in
// place for as long as the server can call it.
class AutoPurchaseHandler final : public Pellowick::Server::Commands::IAuthorityCommandHandler {
public:
    explicit AutoPurchaseHandler(AutoPurchaseAuthority& authority) : _authority(authority) {}

    std::uint16_t CommandTypeId() const override { return AutoPurchaseWire::Command; }
    std::uint16_t SchemaVersion() const override { return AutoPurchaseWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    AutoPurchaseAuthority& _authority;
};

class AutoPurchaseSnapshot final : public Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit AutoPurchaseSnapshot(const AutoPurchaseAuthority& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return AutoPurchaseWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return AutoPurchaseWire::Schema; }
    // Writes the committed state. A run that is still queued is not in it and reaches clients
    // through its own event once it commits.
    std::string CapturePayload() override { return Shared::OrdersJson::Write(_authority.Capture()); }

private:
    const AutoPurchaseAuthority& _authority;
};

class AutoPurchaseSaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit AutoPurchaseSaveSource(const AutoPurchaseAuthority& authority) : _authority(authority) {}

    std::uint16_t TypeId() const override { return AutoPurchaseWire::Save; }
    std::uint16_t SchemaVersion() const override { return AutoPurchaseWire::Schema; }
    // The save carries the settings state alone. The elapsed interval, the pending mark and the
    // set of served products are left out, and Restore starts them afresh.
    std::string CapturePayload() override { return Shared::OrdersJson::Write(_authority.CaptureSave()); }

private:
    const AutoPurchaseAuthority& _authority;
};

// Throws at the maximum instead of wrapping to 0, because revisions are compared for equality and
// a wrapped number could match an old plan or request.
std::uint32_t NextRevision(std::uint32_t revision, const char* what) {
    if (revision == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError(std::string(what) + " is exhausted.");
    }
    return revision + 1;
}

std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    // The builtin reports overflow instead of leaving it undefined as a plain signed
    // multiplication would. The error text speaks of a price, so this helper suits prices only.
    if (__builtin_mul_overflow(a, b, &product)) {
        throw Foundation::OverflowError("Automatic purchase price exceeds limits.");
    }
    return product;
}

// The candidates' order of a run: not yet served, empty shelves, lower fill ratio, older purchase, product id.
struct Candidate {
    // Setting points into the planned copy and is written to when an order is placed; Stock points
    // into the world figures of the same run. Neither vector may grow or go away while candidates
    // exist.
    AutoPurchaseProduct* Setting;
    const AutoPurchaseStock* Stock;
    bool Served;
};

// A strict ordering for the sort: each test decides only when the two sides differ, and a
// candidate compared with itself gives false.
bool Before(const Candidate& a, const Candidate& b) {
    if (a.Served != b.Served) {
        return !a.Served;
    }
    const bool emptyA = a.Stock->ShelfUnits == 0;
    const bool emptyB = b.Stock->ShelfUnits == 0;
    if (emptyA != emptyB) {
        return emptyA;
    }
    // ShelfUnits / Capacity compared as fractions (both capacities are at least 1).
    const auto left = static_cast<std::int64_t>(a.Stock->ShelfUnits) * b.Stock->Capacity;
    const auto right = static_cast<std::int64_t>(b.Stock->ShelfUnits) * a.Stock->Capacity;
    if (left != right) {
        return left < right;
    }
    // LastPurchase holds the serial number of the product's latest automatic order, so the smaller
    // number is the older purchase.
    if (a.Setting->LastPurchase != b.Setting->LastPurchase) {
        return a.Setting->LastPurchase < b.Setting->LastPurchase;
    }
    return Foundation::Text::Utf16OrdinalCompare(a.Setting->ProductId, b.Setting->ProductId) < 0;
}

}  // namespace

AutoPurchaseAuthority::AutoPurchaseAuthority(OrdersAuthorityRuntime& orders, WorldSource world,
                                             ManagePermission manage, HostPlayerSource hostPlayer,
                                             std::int32_t requiredLevel, std::int64_t defaultReserveCents,
                                             std::int32_t intervalMilliseconds, std::int32_t backlog)
    : _orders(orders),
      _world(std::move(world)),
      _manage(std::move(manage)),
      _hostPlayer(std::move(hostPlayer)),
      _requiredLevel(requiredLevel),
      _defaultReserve(defaultReserveCents),
      _interval(intervalMilliseconds) {
    if (backlog < 1 || requiredLevel < 1 || intervalMilliseconds < 1 || defaultReserveCents < 0) {
        throw Foundation::ArgumentError("Invalid purchasing rules", "rules");
    }
    // The members are tested, not the parameters, because the parameters were moved from in the
    // initializer list.
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    if (!_manage) {
        throw Foundation::ArgumentNullError("manage");
    }
    if (!_hostPlayer) {
        throw Foundation::ArgumentNullError("hostPlayer");
    }
    // Validate refuses a reserve above the wire maximum, so a larger default is capped here;
    // otherwise the first planned change would throw. _defaultReserve keeps the uncapped figure,
    // and Restore caps it again.
    _state.ReserveCents = std::min(defaultReserveCents, AutoPurchaseWire::MaximumReserveCents);
    NewRequestDigits = [] { return Crypto::NewRandomHexId128(); };
}

void AutoPurchaseAuthority::Register(Pellowick::Server::Entry::AuthorityServerEntry& server) {
    _server = &server;
    server.Commands().RegisterHandler(std::make_shared<AutoPurchaseHandler>(*this));
    server.Snapshots().Register(std::make_shared<AutoPurchaseSnapshot>(*this));
    // The subscription is kept in a member because the callback uses this object. It hears about
    // stale system plans of other causes too, hence the check of the cause first.
    _dropped = server.Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Pellowick::Server::Commands::AuthorityStaleSystemPlan& dropped) {
            if (dropped.StableCauseId != CauseId) {
                return;
            }
            _pending = false;  // the queued commit clears it too, unless it never ran
            if (Warning) {
                Warning("Automatic purchase dropped (" + dropped.Message + "); the next interval runs again.");
            }
        });
}

void AutoPurchaseAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<AutoPurchaseSaveSource>(*this));
}

// Checks the schema and the JSON form only. Bounds and duplicates in the settings are left to
// ValidateSave and Restore.
Shared::AutoPurchaseSave AutoPurchaseAuthority::ReadSave(std::uint16_t schemaVersion, std::string_view payload) {
    if (schemaVersion != AutoPurchaseWire::Schema) {
        throw Foundation::ArgumentError(
            "Automatic purchasing save schema " + std::to_string(schemaVersion) + " is not supported.", "save");
    }
    Shared::AutoPurchaseSave save;
    std::string error;
    if (!Shared::OrdersJson::TryReadObject(payload, save, &error)) {
        throw Foundation::ArgumentError("Automatic purchasing save is not readable: " + error, "save");
    }
    return save;
}

void AutoPurchaseAuthority::ValidateSave(const Shared::AutoPurchaseSave* save) {
    if (save != nullptr) {
        AutoPurchaseWire::Validate(save->Settings);
    }
}

void AutoPurchaseAuthority::Restore(const Shared::AutoPurchaseSave* save) {
    // An authority that was not registered has no server to ask, so it can be restored at once.
    if (_server != nullptr && (_server->SessionActive() || !_server->Commands().IsAtCheckpointBoundary())) {
        throw Foundation::InvalidOperationError("Restore requires inactive checkpoint");
    }
    if (save != nullptr) {
        // Validation comes before the assignment, so a save that is refused leaves the current
        // state as it was.
        AutoPurchaseWire::Validate(save->Settings);
        _state = AutoPurchaseWire::Copy(save->Settings);
    } else {
        _state = AutoPurchaseState{};
        _state.ReserveCents = std::min(_defaultReserve, AutoPurchaseWire::MaximumReserveCents);
    }
    // The saved status described a moment in the old session. An enabled service therefore starts
    // as WaitingPhase, and its first run works out the real status.
    StatusFromFlags();
    _pending = false;
    _elapsed = 0;
    // The turn order begins a new cycle after a restore, but the LastPurchase numbers in the save
    // still put older purchases first among equals.
    _served.clear();
}

void AutoPurchaseAuthority::StatusFromFlags() {
    _state.Status = !_state.Unlocked  ? AutoPurchaseStatus::Locked
                    : !_state.Enabled ? AutoPurchaseStatus::Disabled
                                      : AutoPurchaseStatus::WaitingPhase;
}

AuthorityCommandPlan AutoPurchaseAuthority::Change(AutoPurchaseState next, const AuthorityCommandPlan* dependency,
                                                   std::function<void()> after) {
    // Counts from the live revision, not from the copy, and the same live value is captured below
    // as the one the commit expects. Two plans made on the same state thus cannot both commit.
    next.Revision = NextRevision(_state.Revision, "Automatic purchasing revision");
    // A bad state throws here, while planning, before anything is queued or published.
    AutoPurchaseWire::Validate(next);
    std::vector<Networking::Protocol::DomainEventRecord> events;
    if (dependency != nullptr) {
        events = dependency->Events();
    }
    events.push_back({AutoPurchaseWire::Event, AutoPurchaseWire::Schema, Shared::OrdersJson::Write(next)});
    auto dependencyCommit = dependency != nullptr ? dependency->Commit() : AuthorityCommandPlan::NoMutation();
    return AuthorityCommandPlan::Accept(
        [this, planned = _state.Revision, next = std::move(next), dependencyCommit = std::move(dependencyCommit),
         after = std::move(after)] {
            // Tested before the dependency's commit, so a stale purchasing state does not leave an
            // order placed without its bookkeeping. If the dependency itself throws, the
            // assignment below is not reached either.
            if (_state.Revision != planned) {
                throw Pellowick::Server::Commands::AuthorityStalePlanError("Stale auto purchase transaction");
            }
            if (dependencyCommit) {
                dependencyCommit();
            }
            _state = next;
            // Runs last, so memory outside _state, such as the served set, changes only together
            // with a committed state.
            if (after) {
                after();
            }
        },
        std::move(events));
}

// Adds settings for products that can be ordered and have shelf space. Existing settings are
// neither changed nor removed, even when a product can no longer be ordered.
void AutoPurchaseAuthority::Discover(AutoPurchaseState& state, const Shared::AutoPurchaseWorldState& world) {
    std::vector<const AutoPurchaseStock*> found;
    for (const auto& stock : world.Products) {
        if (stock.CanOrder && stock.Capacity >= 1) {
            found.push_back(&stock);
        }
    }
    // Sorting by id makes the result independent of the order in which the world lists its
    // products, and decides which ones get in when the maximum is reached: the lowest ids.
    std::stable_sort(found.begin(), found.end(), [](const AutoPurchaseStock* a, const AutoPurchaseStock* b) {
        return Foundation::Text::Utf16OrdinalCompare(a->ProductId, b->ProductId) < 0;
    });
    for (const auto* stock : found) {
        if (state.Products.size() >= AutoPurchaseWire::MaximumProducts) {
            break;
        }
        // The lookup also covers an id listed twice in the world, since the first copy has been
        // added by the time the second is tested. Blank or overlong ids are skipped because a
        // state holding them would fail validation.
        if (state.Find(stock->ProductId) == nullptr && !Foundation::Text::IsNullOrWhiteSpace(stock->ProductId) &&
            Foundation::Text::Utf16Length(stock->ProductId) <= AutoPurchaseWire::MaximumProductIdLength) {
            state.Products.push_back(AutoPurchaseWire::DefaultSettings(*stock));
        }
    }
}

AuthorityCommandPlan AutoPurchaseAuthority::Unlock(std::string_view actor) {
    if (!_manage(actor)) {
        return Refuse("需要经营管理权限");
    }
    // A run can be queued even while the service is locked, because a change of day alone is
    // published. That run and this unlock would expect the same revision, so one of them would go
    // stale.
    if (_pending) {
        return Refuse("采购正在提交，请稍后重试");
    }
    if (_state.Unlocked) {
        return Refuse("自动采购已解锁");
    }
    if (_world().StoreLevel < _requiredLevel) {
        return Refuse("店铺 Lv." + std::to_string(_requiredLevel) + " 开放");
    }
    auto next = AutoPurchaseWire::Copy(_state);
    next.Unlocked = true;
    // Unlocking does not switch buying on; that takes a ConfigureStore request afterwards.
    next.Status = AutoPurchaseStatus::Disabled;
    next.SettingsRevision = NextRevision(next.SettingsRevision, "Automatic purchasing settings revision");
    return Change(std::move(next));
}

AuthorityCommandPlan AutoPurchaseAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<Shared::AutoPurchaseRequest> request;
    // The JSON text "null" is readable and gives an empty optional. Configure receives it as a
    // null request and answers with the retry message, not with the one for unreadable text.
    if (!Shared::OrdersJson::TryRead(payload, request)) {
        return Refuse("采购设置无效");
    }
    return Configure(context.Key.TrustedSenderPlayerId, request ? &*request : nullptr);
}

AuthorityCommandPlan AutoPurchaseAuthority::Configure(std::string_view actor,
                                                      const Shared::AutoPurchaseRequest* request) {
    if (!_manage(actor)) {
        return Refuse("需要经营管理权限");
    }
    if (!_state.Unlocked) {
        return Refuse("请先解锁自动采购");
    }
    // SettingsRevision moves on an unlock or a configuration, not on a run. A client can therefore
    // keep its settings open while runs change the status and counters, and is refused only when
    // the settings themselves changed.
    if (_pending || request == nullptr || request->SettingsRevision != _state.SettingsRevision) {
        return Refuse("采购设置已更新，请重试");
    }
    auto next = AutoPurchaseWire::Copy(_state);
    switch (request->Action) {
    case AutoPurchaseAction::ConfigureStore:
        if (request->ReserveCents < 0 || request->ReserveCents > AutoPurchaseWire::MaximumReserveCents) {
            return Refuse("保留资金无效");
        }
        next.ReserveCents = request->ReserveCents;
        next.Enabled = request->Enabled;
        if (next.Enabled) {
            // Switching on lists the orderable products at once instead of waiting for the next
            // run. Stocked is a provisional status until that run looks at the figures.
            Discover(next, _world());
            next.Status = AutoPurchaseStatus::Stocked;
        } else {
            next.Status = AutoPurchaseStatus::Disabled;
        }
        break;
    case AutoPurchaseAction::ConfigureProduct:
    case AutoPurchaseAction::ResetProduct: {
        // Kept in a local because stock points into it and is used until the end of this case.
        const auto world = _world();
        const auto* stock = world.Find(request->ProductId);
        if (stock == nullptr || !stock->CanOrder || stock->Capacity < 1 ||
            Foundation::Text::IsNullOrWhiteSpace(request->ProductId) ||
            Foundation::Text::Utf16Length(request->ProductId) > AutoPurchaseWire::MaximumProductIdLength) {
            return Refuse("请先取得许可并设置货架标签");
        }
        auto* setting = next.Find(request->ProductId);
        if (setting == nullptr) {
            if (next.Products.size() >= AutoPurchaseWire::MaximumProducts) {
                return Refuse("采购商品已达上限");
            }
            next.Products.push_back(AutoPurchaseWire::DefaultSettings(*stock));
            // push_back may move the elements, so the pointer is taken again from the vector after
            // the insertion.
            setting = &next.Products.back();
        }
        if (request->Action == AutoPurchaseAction::ResetProduct) {
            const auto defaults = AutoPurchaseWire::DefaultSettings(*stock);
            setting->Lower = defaults.Lower;
            setting->Target = defaults.Target;
        } else {
            if (request->Lower < 1 || request->Target < request->Lower ||
                request->Target > AutoPurchaseWire::MaximumUnits) {
                return Refuse("请设置有效的补货下限和目标");
            }
            setting->Lower = request->Lower;
            setting->Target = request->Target;
            setting->Enabled = request->Enabled;
        }
        // New bounds end a refill in progress. With bounds 12 and 36 and 20 units in all, the next
        // run buys nothing until the total falls below 12.
        setting->Refilling = false;
        break;
    }
    // The action comes from a client's JSON and may hold a number outside the enum.
    default:
        return Refuse("采购设置无效");
    }
    next.SettingsRevision = NextRevision(next.SettingsRevision, "Automatic purchasing settings revision");
    return Change(std::move(next));
}

bool AutoPurchaseAuthority::CanRun() const {
    // Other features' queued plans do not hold a run back: it is planned against what it reads, and its commit
    // (with the order's and the payment's) refuses it when one of them got there first.
    return _server != nullptr && _server->SessionActive() && !_pending &&
           Pellowick::Server::Commands::HasRoomForSystemPlan(_server->Commands());
}

void AutoPurchaseAuthority::Tick(std::int32_t milliseconds) {
    if (milliseconds < 1 || _server == nullptr || !_server->SessionActive()) {
        return;
    }
    // The interval runs on every step (capped at one interval); only the run waits for its own previous one and
    // for room in the queue.
    _elapsed = static_cast<std::int32_t>(std::min<std::int64_t>(_interval, std::int64_t{_elapsed} + milliseconds));
    TryPurchaseDue();
}

void AutoPurchaseAuthority::TryPurchaseDue() {
    if (_elapsed < _interval || !CanRun()) {
        return;
    }
    // Reset before planning, so a run that finds nothing to change or is refused also waits a full
    // interval before the next attempt.
    _elapsed = 0;
    auto plan = PlanNext();
    if (!plan.Accepted() || plan.Events().empty()) {
        return;
    }
    _pending = true;
    _server->Commands().EnqueueSystemPlan(CauseId, AuthorityCommandPlan::Accept(
                                                       [this, commit = plan.Commit()] {
                                                           _pending = false;  // also when the run went stale
                                                           commit();
                                                       },
                                                       plan.Events()));
}

AuthorityCommandPlan AutoPurchaseAuthority::PlanNext() {
    const auto world = _world();
    auto next = AutoPurchaseWire::Copy(_state);
    // The counters restart in the copy and become visible with the commit. A negative world day is
    // stored as 0 because validation refuses a negative Day.
    if (world.Day != next.Day) {
        next.Day = std::max(0, world.Day);
        next.Boxes = 0;
        next.CostCents = 0;
    }
    if (!next.Unlocked) {
        next.Status = AutoPurchaseStatus::Locked;
    } else if (!next.Enabled) {
        next.Status = AutoPurchaseStatus::Disabled;
    } else if (!world.RunningPhase) {
        next.Status = AutoPurchaseStatus::WaitingPhase;
    } else {
        // Has to come before the loop, since it may grow next.Products and the candidates keep
        // pointers into that vector.
        Discover(next, world);
        std::vector<Candidate> candidates;
        for (auto& setting : next.Products) {
            const auto* stock = world.Find(setting.ProductId);
            if (stock == nullptr || !setting.Enabled || !stock->CanOrder || stock->Capacity < 1 ||
                stock->UnitsPerBox < 1 || stock->TotalUnits >= setting.Target) {
                setting.Refilling = false;
                continue;
            }
            // Two bounds keep purchases from flickering. With 10 and 30, a total of 9 starts a
            // refill, 15 leaves the mark as it is, and 30 clears it in the branch above.
            if (stock->TotalUnits < setting.Lower) {
                setting.Refilling = true;
            }
            if (setting.Refilling) {
                candidates.push_back({&setting, stock, false});
            }
        }
        next.Status = AutoPurchaseStatus::Stocked;
        // Boxes on their way or standing outside already claim slots: 5 free, 3 incoming and 1
        // outside leave room for 1. The result may be negative.
        const std::int64_t room = std::int64_t{world.FreeSlots} - world.IncomingBoxes - world.OutsideBoxes;
        if (!candidates.empty() && room < 1) {
            next.Status = AutoPurchaseStatus::WaitingStorage;
        } else if (!candidates.empty()) {
            // Once each current candidate has been served, a new cycle begins and all of them
            // count as not served. _served itself is untouched here, because this run may still be
            // dropped.
            const bool restart = std::all_of(candidates.begin(), candidates.end(), [this](const Candidate& c) {
                return _served.contains(c.Setting->ProductId);
            });
            for (auto& candidate : candidates) {
                candidate.Served = !restart && _served.contains(candidate.Setting->ProductId);
            }
            std::stable_sort(candidates.begin(), candidates.end(), Before);
            next.Status = AutoPurchaseStatus::WaitingFunds;
            for (const auto& candidate : candidates) {
                const auto& stock = *candidate.Stock;
                const std::int64_t money = std::max<std::int64_t>(0, world.BalanceCents - next.ReserveCents);
                const std::int64_t missing = candidate.Setting->Target - stock.TotalUnits;
                // Rounds up to whole boxes: 16 missing units at 12 a box give (16 + 11) / 12 = 2.
                // The next line caps this by the run limit and the storage room.
                std::int64_t boxes = (missing + stock.UnitsPerBox - 1) / stock.UnitsPerBox;
                boxes = std::min<std::int64_t>({boxes, MaximumBoxesPerRun, room});
                std::int64_t price = 0;
                // Takes one box off at a time and asks for a new quote, so price always belongs to
                // the final count. With 700 cents and an undiscounted 300 a box, 3 boxes cost 900
                // and fail, 2 cost 600 and fit.
                for (; boxes >= 1; --boxes) {
                    price = _orders.AutomaticQuote(stock.ProductId, CheckedMultiply(stock.BoxCostCents, boxes));
                    if (price <= money) {
                        break;
                    }
                }
                // Not even one box is affordable, so the next candidate, which may be cheaper,
                // gets its chance.
                if (boxes < 1) {
                    continue;
                }
                const Shared::PlaceOrderRequest request{"auto." + NewRequestDigits(), stock.ProductId,
                                                        static_cast<std::int32_t>(boxes), price};
                auto order = _orders.PlanPlace(_hostPlayer(), &request, true);
                if (!order.Accepted() || order.Events().empty()) {
                    // A refused order does not end the run: the status is noted and the remaining
                    // candidates are tried. It stands unless one of them is bought.
                    next.Status = AutoPurchaseStatus::WaitingStorage;
                    continue;
                }
                // The serial grows before it is copied, because validation refuses a LastPurchase
                // above Serial.
                next.Serial = Foundation::CheckedAdd(next.Serial, 1);
                candidate.Setting->LastPurchase = next.Serial;
                // Ends the refill as soon as the ordered boxes cover the target. Otherwise sales
                // before the next run could pull the total below the target and continue a refill
                // that was complete.
                if (stock.TotalUnits + boxes * stock.UnitsPerBox >= candidate.Setting->Target) {
                    candidate.Setting->Refilling = false;
                }
                next.Boxes = Foundation::CheckedAdd(next.Boxes, boxes);
                next.CostCents = Foundation::CheckedAdd(next.CostCents, price);
                next.Status = AutoPurchaseStatus::Purchasing;
                // The id is copied because the world figures are gone when the commit runs.
                // Clearing before inserting makes this product the first one served in the new
                // cycle.
                return Change(std::move(next), &order, [this, restart, product = stock.ProductId] {
                    if (restart) {
                        _served.clear();
                    }
                    _served.insert(product);
                });
            }
        }
    }
    // The revision has not been raised yet, so equal texts mean nothing else differs. Without this
    // test an idle service would publish its whole state at each interval.
    if (Shared::OrdersJson::Write(next) == Shared::OrdersJson::Write(_state)) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    return Change(std::move(next));
}

}  // namespace Quorvane::Pellowick::Features::Orders::Server

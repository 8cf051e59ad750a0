/*
 * Holds the client's copy of the begging state, which each accepted event or committed snapshot
 * replaces whole. Both kinds of payload pass through Parse before anything changes, and both can
 * be taken back by restoring a remembered state. Events also queue new reactions for the
 * presentation to drain. The age counts the seconds ticked since the last replacement, and
 * remaining performance times are worked out from it on request.
 */
#include "features/events/client/begging_replica.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "content/text_moderation/local_text_moderation.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/shared/begging_signs.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

using Shared::BeggingPerformance;
using Shared::BeggingReaction;
using Shared::BeggingSnapshot;
using Shared::BeggingState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// Holds a state that is already parsed, so Commit has no payload left to refuse. The shared owner
// keeps the replica alive as long as the stage.
class BeggingReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<BeggingReplica> owner, BeggingSnapshot next)
        : _owner(std::move(owner)), _next(std::move(next)) {}
    void Commit() override {
        _previous = _owner->Remember();
        // Starts with age 0 and an empty queue: reactions still waiting are dropped, and those
        // inside the snapshot are not played.
        _owner->Restore({_next.Copy(), 0.0, {}});
    }
    void Rollback() override {
        // Without an earlier Commit there is nothing to put back.
        if (_previous) {
            _owner->Restore(*_previous);
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<BeggingReplica> _owner;
    BeggingSnapshot _next;
    std::optional<Memory> _previous;
};

// The replica must be owned by a shared_ptr, because Register, Apply and Stage call
// shared_from_this, which throws otherwise.
std::shared_ptr<BeggingReplica> BeggingReplica::Create() { return std::shared_ptr<BeggingReplica>(new BeggingReplica()); }

void BeggingReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

BeggingSnapshot BeggingReplica::Parse(std::string_view payload) {
    std::optional<BeggingSnapshot> snapshot;
    if (!Mapping::RecordJson::TryRead(payload, snapshot) || !snapshot || !snapshot->Valid()) {
        throw Foundation::InvalidOperationError("Invalid begging state.");
    }
    // Done before the state is stored, so what CaptureStall returns already carries the replaced
    // sign texts.
    for (auto& stall : snapshot->Stalls) {
        stall.SignText = TextModeration::LocalTextModeration::SafeDisplay(stall.SignText, Shared::BeggingSignText::Default);
    }
    return *snapshot;
}

void BeggingReplica::Restore(const Memory& memory) {
    _state = memory.State.Copy();
    _age = memory.Age;
    _feedback = memory.Feedback;
}

// An unknown stall yields a default state bearing the requested id; it is not added to the
// replica.
BeggingState BeggingReplica::CaptureStall(std::string_view stallId) const {
    if (const auto* stall = _state.Find(stallId)) {
        return stall->Copy();
    }
    BeggingState fresh;
    fresh.StallId = std::string(stallId);
    return fresh;
}

// Without an actor id the last performance in the list is taken, otherwise the first one of that
// actor. The time left is reduced in the copy only: 4000 ms at an age of 1.5 s gives 2500, while
// the stored value stays 4000.
std::optional<BeggingPerformance> BeggingReplica::CapturePerformance(std::string_view stallId,
                                                                     const std::optional<std::string>& actorId) const {
    const auto* stall = _state.Find(stallId);
    if (stall == nullptr || stall->Performances.empty()) {
        return std::nullopt;
    }
    const BeggingPerformance* found = nullptr;
    if (!actorId) {
        found = &stall->Performances.back();
    } else {
        for (const auto& performance : stall->Performances) {
            if (performance.ActorId == *actorId) {
                found = &performance;
                break;
            }
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    auto copy = found->Copy();
    // Capped at the 32-bit maximum because converting a larger double to std::int32_t is
    // undefined.
    const double elapsed = std::min(_age * 1000.0, 2'147'483'647.0);
    copy.RemainingMilliseconds = std::max(0, copy.RemainingMilliseconds - static_cast<std::int32_t>(elapsed));
    if (copy.RemainingMilliseconds < 1) {
        return std::nullopt;
    }
    return copy;
}

void BeggingReplica::TickPresentation(double deltaSeconds) {
    if (deltaSeconds > 0.0) {
        _age += deltaSeconds;
    }
}

std::vector<BeggingReaction> BeggingReplica::DrainFeedback() {
    std::vector<BeggingReaction> drained(_feedback.begin(), _feedback.end());
    _feedback.clear();
    return drained;
}

Replication::UndoAction BeggingReplica::Apply(std::string_view payload) {
    auto next = Parse(payload);
    // An equal revision is refused too: at revision 4 the next event must carry 5 or more.
    if (next.Revision <= _state.Revision) {
        throw Foundation::InvalidOperationError("Stale begging revision.");
    }
    // Taken before the queue is touched, so the undo also removes reactions added below.
    auto previous = Remember();
    for (const auto& stall : next.Stalls) {
        const auto* old = _state.Find(stall.StallId);
        // Events carry whole states, so an unchanged stall may bring its old reaction again; only
        // a higher stall revision queues it. An unknown stall counts as revision 0.
        if (stall.Reaction && stall.Revision > (old ? old->Revision : 0u)) {
            if (_feedback.size() >= MaximumFeedback) {
                // A full queue gives up its oldest reaction.
                _feedback.pop_front();
            }
            auto reaction = stall.Reaction->Copy();
            reaction.StallId = stall.StallId;
            _feedback.push_back(std::move(reaction));
        }
    }
    _state = std::move(next);
    _age = 0.0;
    // Undoing also puts back the old age and queue, including reactions drained since.
    return [self = shared_from_this(), previous = std::move(previous)] { self->Restore(previous); };
}

std::unique_ptr<Replication::IClientSnapshotStage> BeggingReplica::Stage(std::string_view payload) {
    // A bad payload throws here, before a stage exists. The revision is not compared with the
    // current one.
    return std::make_unique<StageState>(shared_from_this(), Parse(payload));
}

namespace {

using Table = std::array<std::array<std::string_view, 4>, 5>;

// Rows stand for outcomes 1 to 5 and columns for variants 0 to 3; Text relies on this shape.
constexpr Table Lines = {{
    {"你这项目，投了就得跪吧？", "你先v我50，我教你创业。", "东山：你先别起来。", "五万？冥币也不敢这么印。"},
    {"别融资了！我投还不行吗！", "已老实，这是天使投资！", "别打了！马上到账！", "你这尽调也太深入了！"},
    {"要钱没有，要命也不给！", "打我也没用，我也创业失败了。", "钱包比我挨得还扁。", "别打了，我就是上个项目的股东！"},
    {"拿去，这轮我领投。", "东山再起记得带我一个。", "五万先欠着，别跑路啊。", "给你点启动资金，加油吧。"},
    {"没看见，我什么都没看见。", "我也没钱，先走一步。", "钱包已开启免打扰。", "不好意思，我的余额也在创业。"},
}};

constexpr Table PerformanceLines = {{
    {"这舞步，我上我也行！", "你这是跳舞还是热身？", "再来个绝活看看！", "笑到了，但先不投币。"},
    {"好好好，这就打赏！", "别追了，演出费给你！", "这互动也太热情了！", "服了，给你捧个场！"},
    {"真没零钱，下次捧场！", "钱包比节目还空！", "我只有掌声！", "给你鼓掌行不行？"},
    {"好活，赏你的！", "这段有意思，再来一个！", "今天的快乐买单了！", "小丑老师，收下演出费！"},
    {"赶时间，下次看！", "先走一步，你继续！", "今天只路过！", "节目不错，可惜没空！"},
}};

}  // namespace

// Outcome 2 with variant 3 picks the second row's last line. Numbers outside the table give an
// empty view.
std::string_view BeggingDialogue::Text(const BeggingReaction& reaction, bool performance) {
    const auto outcome = static_cast<std::int32_t>(reaction.Outcome);
    if (outcome < 1 || outcome > 5 || reaction.Variant < 0 || reaction.Variant > 3) {
        return {};
    }
    const auto& table = performance ? PerformanceLines : Lines;
    return table[static_cast<std::size_t>(outcome - 1)][static_cast<std::size_t>(reaction.Variant)];
}

// Returns 2 x 5 x 4 = 40 lines, the ordinary table first.
std::vector<std::string_view> BeggingDialogue::AllLines() {
    std::vector<std::string_view> all;
    for (const auto* table : {&Lines, &PerformanceLines}) {
        for (const auto& row : *table) {
            all.insert(all.end(), row.begin(), row.end());
        }
    }
    return all;
}

}  // namespace Quorvane::Pellowick::Features::Begging::Client

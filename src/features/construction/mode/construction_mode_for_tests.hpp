/*
 * Stands in for the outside world of construction mode, so its tests run without a renderer, a
 * network or other players. The doubles hold no rules of their own: public fields and hooks set
 * what the controller is told, and lists or flags keep what it did. Everything happens
 * synchronously on the caller's stack, including gateway answers.
 */
#pragma once

// Test doubles of construction mode: a scene that records what the mode asks of it, a gateway that keeps the
// requests and answers when told (or at once), and a live preview that records the submissions.

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/construction/mode/construction_mode_controller.hpp"

namespace Quorvane::Pellowick::Construction::Mode::Testing {

// Mixes inputs that a test sets, such as Seated or PointerOverUi, with outputs that the controller
// writes. Interface methods that are not overridden, such as ApplyCamera and HitsPreviewRenderer,
// run the interface's own bodies.
class RecordingScene final : public IConstructionModeScene {
public:
    bool Seated = false;
    // Kept apart from ExclusiveOpen, so the session that the mode opens for itself is not reported
    // back as somebody else's.
    bool OtherExclusiveSession = false;
    bool ExclusiveOpen = false;
    bool InputBlocked = false;
    bool ConstructionCamera = false;
    std::optional<WorldPoint> Player;
    std::vector<std::pair<std::string, float>> Sounds;
    std::vector<std::string> Warnings;
    bool PreviewShown = false;
    std::string PreviewDefinition;
    WorldPoint PreviewPosition;
    float PreviewYaw = 0.0f;
    bool PreviewFrameValid = false;
    // Returned for any screen position. To imitate moving onto another building, a test changes
    // this value between press and release.
    std::optional<std::string> BuildingUnderPointer;
    bool PointerOverUi = false;
    bool GroundVisible = false;

    bool IsPlayerSeated() const override { return Seated; }
    bool HasExclusiveUiSession() const override { return OtherExclusiveSession; }
    void SetExclusiveUiSession(bool open) override { ExclusiveOpen = open; }
    void SetGameplayInputBlocked(bool blocked) override { InputBlocked = blocked; }
    void SetConstructionCamera(bool active) override { ConstructionCamera = active; }
    std::optional<WorldPoint> LocalPlayerPosition() const override { return Player; }
    void PlaySound(std::string_view id, float volume) override { Sounds.emplace_back(std::string(id), volume); }
    void LogWarning(std::string_view text) override { Warnings.emplace_back(text); }
    void CreatePreview(const Shared::BuildableDefinition& definition) override {
        PreviewShown = true;
        PreviewDefinition = definition.DefinitionId();
    }
    void PosePreview(WorldPoint position, float yaw) override {
        PreviewPosition = position;
        PreviewYaw = yaw;
    }
    void ShowPreviewState(bool valid, Shared::FacilityAvailability) override { PreviewFrameValid = valid; }
    // Lowers the flag alone. Definition, position, yaw and validity keep the values of the last
    // preview and can still be read afterwards.
    void DestroyPreview() override { PreviewShown = false; }
    void RefreshGroundPreview(bool visible, std::string_view, std::string_view) override { GroundVisible = visible; }
    bool IsOverUi(ScreenPoint) const override { return PointerOverUi; }
    std::optional<std::string> FindBuildingAt(ScreenPoint) const override { return BuildingUnderPointer; }
};

using GatewayRequest = std::variant<Shared::PlaceBuildableRequest, Shared::MoveBuildableRequest,
                                    Shared::SellBuildableRequest, Shared::ConstructionMovePreviewRequest>;

// Plays both the command host and the lease host. Nothing is checked or carried out; a request is
// just kept until a test decides on its outcome.
class ScriptedGateway final : public Client::IConstructionCommandGateway,
                              public Client::IConstructionMovePreviewGateway {
public:
    // Grows over the whole test and is not trimmed by answers, so counts are cumulative.
    std::vector<GatewayRequest> Requests;
    // Answers a request at once when set: (request id) → result; none leaves it unanswered.
    std::function<std::optional<Client::ConstructionCommandResult>(const std::string&)> Immediate;

    void Place(const Shared::PlaceBuildableRequest& r) override { Record(r, r.RequestId); }
    void Move(const Shared::MoveBuildableRequest& r) override { Record(r, r.RequestId); }
    void Sell(const Shared::SellBuildableRequest& r) override { Record(r, r.RequestId); }
    // A lease message without an id is passed to the hook as an empty text.
    void MovePreview(const Shared::ConstructionMovePreviewRequest& r) override { Record(r, r.RequestId.value_or("")); }
    Foundation::Event<const Client::ConstructionCommandResult&>& Completed() override { return _completed; }

    // Raises the result for any id, even one that was not requested, which lets a test deliver
    // late or foreign answers. Handlers have run by the time it returns.
    void Answer(const std::string& requestId, bool succeeded, std::string detail = {}) {
        _completed.Raise(Client::ConstructionCommandResult{requestId, succeeded, std::move(detail)});
    }
    // Returns copies in sending order, so a result held by a test stays valid when later requests
    // make the list reallocate. T must be one of the GatewayRequest types.
    template <class T>
    std::vector<T> Of() const {
        std::vector<T> found;
        for (const auto& request : Requests) {
            if (const T* typed = std::get_if<T>(&request)) {
                found.push_back(*typed);
            }
        }
        return found;
    }

private:
    // Stores the request before asking the hook, so handlers of an immediate answer already find
    // it in the list. The id refers to the caller's request, not to the parameter moved from here,
    // and so stays readable.
    void Record(GatewayRequest request, const std::string& id) {
        Requests.push_back(std::move(request));
        if (Immediate) {
            if (auto result = Immediate(id)) {
                _completed.Raise(*result);
            }
        }
    }
    Foundation::Event<const Client::ConstructionCommandResult&> _completed;
};

class RecordingLivePreview final : public IConstructionLivePreview {
public:
    // Owns its definition id as a string, because the view passed to SubmitLocal need not outlive
    // the call.
    struct Submission {
        bool Active;
        std::string DefinitionId;
        Shared::GridPoseDto Pose;
        float Yaw;
        bool Valid;
    };
    std::vector<Submission> Submissions;
    std::function<bool(const Shared::GridPoseDto&)> Occupied;

    void SubmitLocal(bool active, std::string_view definitionId, const Shared::GridPoseDto& pose, float yaw,
                     bool valid) override {
        Submissions.push_back(Submission{active, std::string(definitionId), pose, yaw, valid});
    }
    bool IsOccupiedByRemotePlayer(const Shared::BuildableRuntimeRule&, const Shared::GridPoseDto& pose) const override {
        // An unset hook means that nobody is in the way. The test before the call is needed, since
        // calling an empty std::function throws.
        return Occupied && Occupied(pose);
    }
};

}  // namespace Quorvane::Pellowick::Construction::Mode::Testing

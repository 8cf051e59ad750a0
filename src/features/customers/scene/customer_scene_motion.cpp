// The customers' poses: captured on the host for the motion pages, received on guests and applied once the
// replica has caught up with the page's revision.

#include "engine/core/transform.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

std::optional<Shared::CustomerMotionPose> CustomerPresentationSceneRoot::CapturePose(const CustomerView& view,
                                                                                     bool retiring) const {
    // A view whose figure is gone has no pose. The page then leaves that customer out and does not
    // report a position at the origin.
    const auto* character = view.Transform.Get();
    if (character == nullptr) {
        return std::nullopt;
    }
    const auto& transform = character->GetTransform();
    const Engine::Vec3 position = transform.Position();
    Shared::CustomerMotionPose pose;
    pose.Id = view.EntityId;
    pose.X = CustomerMotionRules::ToMillimeters(position.x);
    pose.Y = CustomerMotionRules::ToMillimeters(position.y);
    pose.Z = CustomerMotionRules::ToMillimeters(position.z);
    // Yaw is the one angle sent, in hundredths of a degree, so 90 degrees travels as 9000; pitch
    // and roll are dropped.
    pose.Yaw = CustomerMotionRules::ToYawHundredths(transform.EulerAngles().y);
    pose.Hit = view.Hit;
    pose.Interrupted = view.Interrupted;
    pose.Retiring = retiring;
    return pose;
}

std::vector<Shared::CustomerMotionPose> CustomerPresentationSceneRoot::CaptureMotion() const {
    std::vector<Shared::CustomerMotionPose> poses;
    for (const auto& [id, view] : _views) {
        if (auto pose = CapturePose(*view, false)) {
            poses.push_back(std::move(*pose));
        }
    }
    for (const auto& view : _retiringViews) {
        if (auto pose = CapturePose(*view, true)) {
            poses.push_back(std::move(*pose));
        }
    }
    return poses;
}

std::optional<Shared::CustomerMotionPose> CustomerPresentationSceneRoot::CaptureSnapshotMotion(
    std::string_view id) const {
    // Looks among active customers alone, so an unknown or retiring id gives nothing.
    const auto* view = FindActive(id);
    return view != nullptr ? CapturePose(*view, false) : std::nullopt;
}

void CustomerPresentationSceneRoot::ReceiveMotion(std::uint32_t revision,
                                                  std::span<const Shared::CustomerMotionPose> poses) {
    // A root that simulates navigation moves its customers itself, so received poses must not
    // compete with it. Poses are just stored here; ApplyPendingMotion uses them later.
    if (_simulateNavigation || !IsBound() || poses.empty()) {
        return;
    }
    _motion.Receive(revision, poses);
}

void CustomerPresentationSceneRoot::ApplyPendingMotion() {
    if (_simulateNavigation || !IsBound()) {
        return;
    }
    const std::uint32_t revision = _replica->StateRevision();
    auto& entries = _motion.Entries();
    for (auto at = entries.begin(); at != entries.end();) {
        const auto& [id, pending] = *at;
        // The page is ahead of the replica: a pose from revision 12 waits while the replica is at
        // 11, because its customer's state may not have arrived yet.
        if (pending.Revision > revision) {
            ++at;
            continue;
        }
        bool retiring = false;
        CustomerView* view = FindActive(id);
        if (view == nullptr) {
            view = FindRetiringView(id);
            retiring = view != nullptr;
        }
        if (view == nullptr) {
            // A customer awaiting admission will get a view, so its pose is kept; for any other
            // unknown id it is dropped.
            at = _pendingAdmissions.contains(id) ? std::next(at) : entries.erase(at);
            continue;
        }
        // Copied before the erase, which destroys the entry that pending refers to.
        const auto pose = pending.Pose;
        const auto pageRevision = pending.Revision;
        at = entries.erase(at);
        // The entry is already erased, so a pose rejected here is not tried again. It must agree
        // with the view on hit count and retiring, and neither side may be interrupted, or a pose
        // from before a hit or departure would move the customer.
        if (pageRevision < view->MinimumMotionRevision || pose.Hit != view->Hit || pose.Interrupted ||
            view->Interrupted || pose.Retiring != retiring) {
            continue;
        }
        view->MotionPosition =
            Engine::Vec3(static_cast<float>(pose.X), static_cast<float>(pose.Y), static_cast<float>(pose.Z)) / 1000.0f;
        view->MotionRotation = Engine::AngleAxis(static_cast<float>(pose.Yaw) / 100.0f, Engine::UpAxis());
        // The first pose places the figure directly; later ones set just the motion target.
        if (!view->HasMotion) {
            if (auto* character = view->Transform.Get()) {
                character->GetTransform().SetPositionAndRotation(view->MotionPosition, view->MotionRotation);
            }
        }
        view->HasMotion = true;
        // Each accepted retiring pose starts this count again from zero.
        if (pose.Retiring) {
            view->Retiring.Seconds = 0.0f;
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client

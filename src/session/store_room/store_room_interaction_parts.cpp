/*
 * Passes each prompt change on to `_root` and keeps its own copy of the visibility and text, from
 * which `Compose` rebuilds the readable prompt at once. The setters may come in any order, since
 * every rebuild reads all the stored state. The target volume separately decides which collider
 * counts as its own.
 */
#include "session/store_room/store_room_interaction_parts.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

bool StoreRoomTargetVolume::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // Compared by address, so an equal-looking collider elsewhere does not match, and an object
    // without a box collider owns none.
    return &collider == Object().GetComponent<Engine::Physics::BoxCollider>();
}

void StoreRoomInteractionSurface::SetDropControlVisible(bool visible) {
    _root.SetDropControlVisible(visible);
    _dropVisible = visible;
    Compose();
}

void StoreRoomInteractionSurface::SetInteractionControl(bool visible, std::string_view actionText,
                                                        std::shared_ptr<const Engine::Sprite> icon, float holdProgress,
                                                        std::string_view actionIconKey) {
    _root.SetInteractionControl(visible, actionText, icon, holdProgress, actionIconKey);
    // Empty text counts as hidden here, so a bare "按E" is never composed, though `_root` still
    // gets the caller's flag.
    _primaryVisible = visible && !actionText.empty();
    _primaryText = visible ? std::string(actionText) : std::string();
    Compose();
}

void StoreRoomInteractionSurface::SetSecondaryInteractionControl(bool visible, std::string_view actionText) {
    _root.SetSecondaryInteractionControl(visible, actionText);
    _secondaryVisible = visible && !actionText.empty();
    _secondaryText = visible ? std::string(actionText) : std::string();
    Compose();
}

// The point, like the camera, only goes to `_root`; the copy keeps just the text.
void StoreRoomInteractionSurface::SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                                                        const Engine::Camera* camera) {
    _root.SetTargetActionPrompt(visible, text, worldPoint, camera);
    _promptVisible = visible && !text.empty();
    _promptText = visible ? std::string(text) : std::string();
    Compose();
}

// The primary line takes the world prompt when it is the primary action's (it adds the subject: "拾取 · 可乐").
void StoreRoomInteractionSurface::Compose() {
    _prompt.Primary.clear();
    if (_primaryVisible) {
        // With "拾取" as primary, the world prompt "拾取 · 可乐" replaces it, while one starting with
        // other words leaves "按E拾取".
        const bool subject = _promptVisible && _promptText.starts_with(_primaryText);
        _prompt.Primary = "按E" + (subject ? _promptText : _primaryText);
    }
    _prompt.Secondary = _secondaryVisible ? "按R" + _secondaryText : std::string();
    _prompt.Drop = _dropVisible ? "按Q" + std::string(StoreRoomInteraction::DropText) : std::string();
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom

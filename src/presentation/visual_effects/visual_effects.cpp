/*
 * Tells a handle issued by a player from a default one without locking its owner.
 */
#include "presentation/visual_effects/visual_effects.hpp"

namespace Quorvane::Pellowick::VisualEffects {

bool VisualEffectHandle::IsValid() const noexcept {
    const std::weak_ptr<const void> none;
    // Ownership order compares control blocks, so an expired owner still differs from an empty
    // one.
    const bool ownerSet = Owner.owner_before(none) || none.owner_before(Owner);
    return ownerSet && Generation != 0;
}

}  // namespace Quorvane::Pellowick::VisualEffects

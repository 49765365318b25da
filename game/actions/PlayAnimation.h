#pragma once
#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"

namespace keyhole {

/// Sets named parameters of the animation controller on its scene object (needed there,
/// found at creation).
class PlayAnimation : public Component {
    KEYHOLE_COMPONENT(PlayAnimation)
public:
    /// The boolean parameter named `parameter` becomes true.
    void SetBoolTrue(const std::string& parameter);
    /// The boolean parameter named `parameter` becomes false.
    void SetBoolFalse(const std::string& parameter);
    /// Sets the trigger parameter named `parameter`.
    void SetTrigger(const std::string& parameter);

    void OnCreated() override;

private:
    Ref<Animator> animator;
};

}  // namespace keyhole

#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace keyhole {

/// An animation controller's parameters: named booleans and triggers that the controller's
/// transitions would read. Every change is recorded in the trace ("animation" entries).
/// Setting a parameter the controller does not declare (or one of the other kind) writes a
/// warning line and changes nothing.
class Animator : public Component {
    KEYHOLE_COMPONENT(Animator)
public:
    /// Names of the boolean parameters; each starts false.
    std::vector<std::string> boolParameters;
    /// Names of the trigger parameters; each starts unset.
    std::vector<std::string> triggerParameters;

    /// Sets a boolean parameter; a warning when there is no such boolean.
    void SetBool(std::string_view name, bool value);
    /// The boolean's value (false for an unknown name).
    bool GetBool(std::string_view name) const;
    /// Sets a trigger parameter; it stays set until reset. A warning when there is no such trigger.
    void SetTrigger(std::string_view name);
    /// Clears a trigger parameter.
    void ResetTrigger(std::string_view name);
    /// Whether the trigger is set.
    bool IsTriggerSet(std::string_view name) const;

    void OnCreated() override;

private:
    int IndexOf(const std::vector<std::string>& names, std::string_view name) const;

    std::vector<bool> bools_;
    std::vector<bool> triggers_;
};

}  // namespace keyhole

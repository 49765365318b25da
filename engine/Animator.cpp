/*
 * Stores the current values of named booleans and triggers in two flag lists that run parallel to
 * the public name lists. OnCreated sizes the flags from the names, and every later call finds a
 * name's index and uses it in the matching flag list. Setters log a warning for a name they can't
 * use, while readers answer false.
 */
#include "engine/Animator.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void Animator::Describe(TypeBuilder<Animator>& type) {
    type.Purpose("An animation controller's named boolean and trigger parameters.");
    type.Field("boolParameters", &Animator::boolParameters).Tooltip("Boolean parameters, false at start");
    type.Field("triggerParameters", &Animator::triggerParameters)
        .Tooltip("Trigger parameters, unset at start");
}

// The flags get their size here and nowhere else. A name added to the lists afterwards has no
// flag, so the other methods treat it as unknown.
void Animator::OnCreated() {
    bools_.assign(boolParameters.size(), false);
    triggers_.assign(triggerParameters.size(), false);
}

// The first match wins, so if a name is listed twice the second entry's flag is never reached.
int Animator::IndexOf(const std::vector<std::string>& names, std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = IndexOf(boolParameters, name);
    // The negative test comes first, because -1 cast to size_t would be a huge number. The size
    // test catches names that have no flag, such as before OnCreated has run.
    if (i < 0 || static_cast<size_t>(i) >= bools_.size()) {
        LogWarning("Animator on '" + Owner().Name() + "': no boolean parameter '" + std::string(name) + "'");
        return;
    }
    // Setting the value it already has leaves no trace entry.
    if (bools_[i] == value)
        return;
    bools_[i] = value;
    GetEngine().trace.Record("animation", Owner().Name(),
                             "bool '" + std::string(name) + "' " + (value ? "true" : "false"));
}

bool Animator::GetBool(std::string_view name) const {
    const int i = IndexOf(boolParameters, name);
    return i >= 0 && static_cast<size_t>(i) < bools_.size() && bools_[i];
}

void Animator::SetTrigger(std::string_view name) {
    const int i = IndexOf(triggerParameters, name);
    if (i < 0 || static_cast<size_t>(i) >= triggers_.size()) {
        LogWarning("Animator on '" + Owner().Name() + "': no trigger parameter '" + std::string(name) + "'");
        return;
    }
    // Unlike SetBool, this doesn't compare first: setting a trigger that is already set records
    // another entry.
    triggers_[i] = true;
    GetEngine().trace.Record("animation", Owner().Name(), "trigger '" + std::string(name) + "'");
}

// An unknown name is ignored without a warning.
void Animator::ResetTrigger(std::string_view name) {
    const int i = IndexOf(triggerParameters, name);
    if (i >= 0 && static_cast<size_t>(i) < triggers_.size())
        triggers_[i] = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i = IndexOf(triggerParameters, name);
    return i >= 0 && static_cast<size_t>(i) < triggers_.size() && triggers_[i];
}

}  // namespace keyhole

#pragma once
// What a component type declares for the authoring tools (scene files, `keyhole check
// --fix`, the simulator's inspector): the components it needs on its own scene object, the
// step run when one of its settings is edited, its reset, and the guide shapes drawn while
// its object is selected. None of it runs in the game.
#include <functional>
#include <string>
#include <vector>

namespace keyhole {

class Component;

/// A component that a type needs on its own scene object. The authoring tools add
/// `addType` with the type and keep it there; any component that is a `type` satisfies it.
struct RequirementInfo {
    /// The needed type (may be a base, such as "Interactor").
    std::string type;
    /// The type the tools add when none is there (`type` itself unless a base is needed).
    std::string addType;
    /// What the component does in the game without it, in a few words ("does nothing"),
    /// when that is quiet: no error line, so `check` warns. Empty: the component writes
    /// error lines when it reaches for it, so `check` reports an error.
    std::string quietWithout;
};

/// The kinds of guide shape a type can ask for.
enum class GuideKind {
    /// A wire sphere around the component's world position, its radius a number field.
    WireSphere
};
const char* GuideKindName(GuideKind kind);

/// One described guide shape.
struct GuideInfo {
    GuideKind kind = GuideKind::WireSphere;
    /// The Int or Float field whose value is the radius, in world units.
    std::string radiusField;
};

/// A type's authoring description (TypeInfo::authoring).
struct AuthoringInfo {
    std::vector<RequirementInfo> requirements;
    /// Runs when a setting of the component is edited; empty when the type has no such step.
    std::function<void(Component&)> editStep;
    /// The member's name ("OnSettingsEdited"), for messages and docs.
    std::string editStepName;
    /// Runs after the inspector reset the component's fields to their defaults.
    std::function<void(Component&)> reset;
    std::string resetName;
    std::vector<GuideInfo> guides;

    bool Empty() const { return requirements.empty() && !editStep && !reset && guides.empty(); }
    /// Takes what a described base declares and this type does not (its own steps win).
    void Inherit(const AuthoringInfo& base);
};

}  // namespace keyhole

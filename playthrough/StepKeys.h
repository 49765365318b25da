#pragma once
// The keys of steps as their units list them: each key's name, the JSON Schema of its value
// and its help (the schema's "description"). `keyhole schema --playthrough` is made of these.
#include <optional>
#include <string>
#include <vector>

#include "playthrough/Step.h"

namespace keyhole {

/// A key of any shape (`shape` without "description"; the help is added).
StepKey AnyKey(std::string name, std::string help,
               nlohmann::ordered_json shape = nlohmann::ordered_json::object());
/// A whole number of at least `minimum`.
StepKey IntegerKey(std::string name, int minimum, std::string help);
/// A number, bounded when given.
StepKey NumberKey(std::string name, std::string help, std::optional<double> minimum = std::nullopt,
                  std::optional<double> maximum = std::nullopt);
StepKey TextKey(std::string name, std::string help);
StepKey FlagKey(std::string name, std::string help);
/// Only `true` ("hold": true).
StepKey TrueKey(std::string name, std::string help);
/// One of the texts in `values`.
StepKey ChoiceKey(std::string name, std::vector<std::string> values, std::string help);
/// A scene object by path, or a world point [x, y, z] (the schema's "target").
StepKey TargetKey(std::string name, std::string help);
/// [x, y, z] (the schema's "vector").
StepKey VectorKey(std::string name, std::string help);

/// Keys many steps share, each with the words of the step that takes it.
StepKey HandKey(std::string help = "The hand that acts: \"left\" or \"right\"");
StepKey ObjectKey(std::string help = "A scene object by path (\"Cabinet/Key Socket\")");
StepKey ComponentKey(std::string help = "A component type on the object");
StepKey OffsetKey(std::string help = "Shifts the target by [x, y, z] world metres");
StepKey WithinKey(std::string help = "Frames the expectation may wait for it to hold (0: it must hold now)");
StepKey NodeKey(std::string help = "The tracked node (\"LeftHand\", \"RightHand\", \"Head\", ...)");
StepKey ButtonKey(
    std::string help = "The controller button: \"grip\", \"trigger\", \"primary\" or \"secondary\"");

}  // namespace keyhole

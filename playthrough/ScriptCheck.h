#pragma once
// Checks a playthrough's object paths against the loaded scene before the run starts, so
// that a misspelt name is reported at once, with the names that come close.
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "playthrough/Playthrough.h"

namespace keyhole {

struct ScriptCheck {
    /// Paths that name nothing in the scene and nothing that a template could become:
    /// "steps[4].object: no object 'Cabinet Kye' in the scene — did you mean 'Cabinet Key'?".
    std::vector<std::string> errors;
    /// Paths that name nothing yet but match a template's objects (a copy may appear at run time).
    std::vector<std::string> warnings;
};

/// Object paths a step names (Step::ObjectPaths), each with its place: its target, the
/// object of a near target, and the expected parent or held object. Paths of `exists`
/// expectations are left out: what they name may come and go at run time under any name.
std::vector<std::pair<std::string, std::string>> ObjectPathsOf(const Step& step);

/// Every object path of the script against the scene as loaded (before the first frame).
ScriptCheck CheckScriptObjects(const Scene& scene, const Playthrough& playthrough);

}  // namespace keyhole

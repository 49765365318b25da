#include "playthrough/ScriptCheck.h"

#include <set>

#include "engine/ClosestName.h"
#include "engine/Reflection.h"
#include "playthrough/SceneQuery.h"

namespace keyhole {

namespace {

bool InTemplate(const SceneObject& object) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        if (t->Owner().IsTemplate())
            return true;
    }
    return false;
}

std::string LastSegment(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ObjectPathsOf(const PlaythroughStep& s) {
    std::vector<std::pair<std::string, std::string>> out;
    // Trace entries name what they are about (a material, a device), not always a scene object.
    if (s.kind == StepKind::ExpectExists || s.kind == StepKind::ExpectTrace ||
        s.kind == StepKind::ExpectNoTrace || s.kind == StepKind::ExpectTraceCount)
        return out;
    if (!s.target.object.empty() && !s.target.point) {
        const char* key = s.kind == StepKind::Move || s.kind == StepKind::Teleport ? "to"
                          : s.kind == StepKind::Point || s.kind == StepKind::Click ? "at"
                          : s.kind == StepKind::Put                                ? "into"
                                                                                   : "object";
        out.emplace_back(s.target.object, s.where + "." + key);
    }
    if (s.kind == StepKind::ExpectNear && s.equals.is_object() && s.equals.contains("object") &&
        s.equals["object"].is_string() && !s.equals["object"].get<std::string>().empty())
        out.emplace_back(s.equals["object"].get<std::string>(), s.where + ".to");
    if ((s.kind == StepKind::ExpectParent || s.kind == StepKind::ExpectHolds) && s.equals.is_string())
        out.emplace_back(s.equals.get<std::string>(), s.where + ".equals");
    return out;
}

ScriptCheck CheckScriptObjects(const Scene& scene, const Playthrough& playthrough) {
    ScriptCheck out;
    std::vector<std::string> names;
    std::set<std::string> sceneNames;
    std::set<std::string> templateNames;
    for (const auto& o : scene.Objects()) {
        if (InTemplate(*o)) {
            templateNames.insert(o->Name());
        } else if (sceneNames.insert(o->Name()).second) {
            names.push_back(o->Name());
        }
    }
    for (const PlaythroughStep& step : playthrough.steps) {
        for (const auto& [path, where] : ObjectPathsOf(step)) {
            std::string error;
            if (FindByPath(scene, path, &error) || error.find("objects are named") != std::string::npos)
                continue;
            // Objects move under other parents at run time (a key fixed into its lock), so
            // a path is only wrong for sure when no object carries its last name at all.
            const std::string last = LastSegment(path);
            if (sceneNames.count(last)) {
                out.warnings.push_back(where + ": " + error +
                                       " when the run starts (it may be moved there later)");
                continue;
            }
            // A copy of a template keeps the template's names (perhaps with a suffix).
            bool fromTemplate = false;
            for (const std::string& name : templateNames)
                fromTemplate = fromTemplate || last.rfind(name, 0) == 0;
            if (fromTemplate) {
                out.warnings.push_back(where + ": no object '" + path +
                                       "' when the run starts (a template's copy may be made later)");
                continue;
            }
            const std::string near = ClosestName(last, names);
            out.errors.push_back(where + ": no object '" + last + "' in the scene" +
                                 (last == path ? "" : " (path '" + path + "')") +
                                 (near.empty() ? "" : "; did you mean '" + near + "'?"));
        }
    }
    return out;
}

}  // namespace keyhole

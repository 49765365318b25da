/*
 * Looks up the object paths named by a playthrough's steps in the loaded scene and sorts the
 * failures into errors and warnings. It first gathers the names of all objects, split by whether
 * they sit in a template, then tries FindByPath on each path. A path that fails is judged by its
 * last name alone: known in the scene or derived from a template gives a warning, anything else an
 * error with close names.
 */
#include "playthrough/ScriptCheck.h"

#include <set>

#include "engine/ClosestName.h"
#include "engine/Reflection.h"
#include "playthrough/SceneQuery.h"

namespace keyhole {

namespace {

// Starts at the object's own transform, so the template itself counts as well as everything below
// it.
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

std::vector<std::pair<std::string, std::string>> ObjectPathsOf(const Step& s) {
    std::vector<NamedPath> paths;
    s.ObjectPaths(paths);
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(paths.size());
    for (NamedPath& p : paths)
        out.emplace_back(std::move(p.path), std::move(p.where));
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
            // The set's insert succeeds only for a new name, so `names` holds each one once, in
            // scene order, for the suggestions.
            names.push_back(o->Name());
        }
    }
    for (const StepPtr& step : playthrough.steps) {
        for (const auto& [path, where] : ObjectPathsOf(*step)) {
            std::string error;
            // An ambiguous bare name counts as present here, because objects with that name do
            // exist; it is recognised by the text of FindByPath's error.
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
            // A prefix test: a template object "Key" covers "Key 2", and also "Keyring". It leans
            // towards a warning instead of an error.
            for (const std::string& name : templateNames)
                fromTemplate = fromTemplate || last.rfind(name, 0) == 0;
            if (fromTemplate) {
                out.warnings.push_back(where + ": no object '" + path +
                                       "' when the run starts (a template's copy may be made later)");
                continue;
            }
            // Suggestions come from objects outside templates only, and the full path is added
            // when it says more than the last name.
            out.errors.push_back(where + ": no object '" + last + "' in the scene" +
                                 (last == path ? "" : " (path '" + path + "')") + DidYouMean(last, names));
        }
    }
    return out;
}

}  // namespace keyhole

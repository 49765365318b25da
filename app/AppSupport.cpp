#include <ostream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "scenefile/SceneFile.h"

// The game provides RegisterAllTypes once its layer exists; until then the engine's own
// types are all there is.
#if __has_include("game/AllTypes.h")
#include "game/AllTypes.h"
#define KEYHOLE_HAS_ALL_TYPES 1
#else
#define KEYHOLE_HAS_ALL_TYPES 0
#endif

namespace keyhole {

namespace {
int gExitCode = kExitOk;
}

void SetExitCode(int code) {
    gExitCode = code;
}
int ExitCode() {
    return gExitCode;
}

void BuildTypeRegistry(TypeRegistry& registry) {
#if KEYHOLE_HAS_ALL_TYPES
    RegisterAllTypes(registry);
#else
    RegisterEngineTypes(registry);
#endif
}

bool SetUpProject(Engine& engine, const std::filesystem::path& project, const std::filesystem::path& near,
                  std::ostream& err) {
    const std::filesystem::path path = project.empty() ? FindProjectFile(near) : project;
    if (path.empty())
        return true;
    ProjectFile file;
    std::vector<SceneProblem> problems;
    if (!LoadProjectFile(path, file, problems)) {
        for (const SceneProblem& p : problems)
            err << FormatProblem(p) << "\n";
        return false;
    }
    ApplyProjectFile(engine, file);
    return true;
}

}  // namespace keyhole

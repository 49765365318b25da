#include <fstream>
#include <ostream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "game/AllTypes.h"
#include "scenefile/SceneFile.h"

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
    RegisterAllTypes(registry);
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

int EmitText(const std::string& text, const std::string& output, const char* what, std::ostream& out,
             std::ostream& err) {
    if (output.empty()) {
        out << text;
        return kExitOk;
    }
    std::ofstream file(output, std::ios::binary);
    file << text;
    if (!file) {
        err << output << ": cannot write the " << what << "\n";
        return kExitProblems;
    }
    return kExitOk;
}

}  // namespace keyhole

/*
 * Builds the play engine from the scene's folder and then loads the scene into it; if either step
 * fails, it adds the project note to the problems and returns null.
 */
#include "sim/SimEngine.h"

#include "playthrough/Paths.h"
#include "playthrough/Runner.h"

namespace keyhole {

std::unique_ptr<Engine> CreateSimEngine(const std::filesystem::path& sceneFile, uint64_t seed,
                                        std::vector<std::string>& problems) {
    std::unique_ptr<Engine> engine = CreatePlayEngine(FolderOf(sceneFile), seed, problems);
    if (!engine || !LoadPlaySceneFile(*engine, sceneFile, problems)) {
        AddProjectNote(FolderOf(sceneFile), problems);
        return nullptr;
    }
    return engine;
}

}  // namespace keyhole

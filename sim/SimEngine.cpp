/*
 * Gets the simulator's engine by passing its arguments unchanged to LoadPlayScene, adding no setup
 * of its own.
 */
#include "sim/SimEngine.h"

#include "playthrough/Runner.h"

namespace keyhole {

std::unique_ptr<Engine> CreateSimEngine(const std::filesystem::path& scenesFolder, const std::string& scene,
                                        uint64_t seed, std::vector<std::string>& problems) {
    return LoadPlayScene(scenesFolder, scene, seed, problems);
}

}  // namespace keyhole

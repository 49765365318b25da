#pragma once
// How the simulator gets its engine: the one place in sim/ that assembles engine, systems,
// project settings and scene.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace keyhole {

/// An engine with every registered type, the standard systems, the scene's project file, the
/// random source seeded with `seed` and the scene file loaded, as `keyhole play` runs it.
/// Null (with the problems, one sentence each) when it fails.
std::unique_ptr<Engine> CreateSimEngine(const std::filesystem::path& sceneFile, uint64_t seed,
                                        std::vector<std::string>& problems);

}  // namespace keyhole

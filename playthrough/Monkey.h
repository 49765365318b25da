#pragma once
// The monkey: the programmatic player driven at random (moves, grabs and releases, puts into
// sockets, points and selects, buttons, controllers dropping out and back, teleports) from a seed, with the
// room's invariants checked every frame. The actions are written as playthrough steps, so
// that a run that breaks an invariant leaves a playthrough file that replays it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace keyhole {

class Engine;

struct MonkeyOptions {
    uint64_t seed = 1;
    int64_t frames = 10000;
    /// Frames per simulated second.
    double frameRate = 60.0;
    /// A body below this height (metres) has fallen out of the world.
    float floorBound = -20.0f;
    /// Error lines containing one of these are the scene's own and allowed.
    std::vector<std::string> expectedErrors;
    /// The scene's logical name, written into the reproduction.
    std::string scene;
    /// Where the reproduction is written when an invariant breaks (and kept while running).
    std::filesystem::path reproduction;
    /// Called every `sampleEvery` frames (soak measurements); null for none.
    std::function<void(int64_t frame)> sample;
    int64_t sampleEvery = 10000;
};

struct MonkeyResult {
    bool ok = true;
    int64_t frames = 0;
    int64_t actions = 0;
    /// The first broken invariant, with its frame ("frame 812: 'Key' has a non-finite position").
    std::string violation;
    /// What the run reached: distinct objects a hand held, sockets that held something, locks
    /// (LockableObject) that opened.
    size_t objectsGrabbed = 0;
    size_t socketsFilled = 0;
    size_t locksOpened = 0;
    /// Set when the reproduction file was written.
    std::filesystem::path reproduction;
};

/// Runs the monkey on `engine`, whose scene is installed (CreatePlayEngine, LoadPlaySceneFile).
MonkeyResult RunMonkey(Engine& engine, const MonkeyOptions& options);

/// The error lines a scene logs on purpose, as its playthroughs say: the texts of the log
/// expectations of every playthrough beside it ("playthroughs" folder next to the scene
/// file) that plays this scene and allows errors. A playthrough that cannot be read adds
/// nothing.
std::vector<std::string> ErrorsExpectedOf(const std::filesystem::path& sceneFile);

}  // namespace keyhole

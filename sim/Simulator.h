#pragma once
// `keyhole sim`: the room in a desktop window. The view from the head, hands by mouse and
// keyboard (or a playthrough driving them), panels, recording, and screenshots. Run with a
// frame budget it works headless (a hidden window) and writes a screenshot at the end.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "sim/Png.h"
#include "sim/ViewCamera.h"

namespace keyhole {

class SimSession;

struct SimOptions {
    std::filesystem::path scenesFolder;
    /// Logical scene name; empty: the playthrough's scene, else "escape_room".
    std::string scene;
    /// A playthrough that drives the player instead of mouse and keyboard.
    std::string playthroughFile;
    /// Stop after this many logic frames (0: when the window closes or the playthrough ends).
    int frames = 0;
    /// Written when the run ends: the last frame as a PNG.
    std::string screenshot;
    /// Written when the run ends: the devices' poses, frame by frame, as a playthrough.
    std::string record;
    int width = 1280;
    int height = 720;
    /// No visible window, and drawing only for the screenshot (headless runs).
    bool hidden = false;
    bool panels = true;
    /// Draw hands, rays, sockets and teleport targets.
    bool interaction = true;
    uint64_t seed = 1;
    /// A fixed camera instead of the head: where it stands and the point it looks at.
    std::optional<Vec3> lookFrom;
    std::optional<Vec3> lookAt;
    /// The object (by path) the inspector starts with.
    std::string select;
};

class Simulator {
public:
    explicit Simulator(SimOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    /// Loads the scene (and playthrough) and opens the window. 0 when ready; otherwise the
    /// exit code (2: bad input, 3: no display), with the problems written to `err`.
    int Open(std::ostream& err);
    /// Runs to the frame budget, the playthrough's end or the window's closing; writes the
    /// screenshot and the recording. Returns the exit code (1: the playthrough failed).
    int Run(std::ostream& out, std::ostream& err);
    /// Draws the current state and returns the picture.
    Image Capture();
    /// Draws the current state and waits until the GPU (or the software renderer) is done.
    void Draw();
    SimSession& Session();
    /// The camera the view is drawn from now.
    ViewCamera Camera() const;
    /// Where a world point lands in the picture (pixels from the top left); false behind the camera.
    bool Project(const Vec3& world, Vec2& pixel) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Opens, runs and closes a simulator; the exit code.
int RunSimulator(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace keyhole

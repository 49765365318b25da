#pragma once
// `keyhole edit`: a scene file in a desktop window, stopped at its loaded state and drawn as
// the simulator draws it. Objects are picked in the view or the hierarchy, moved, turned and
// scaled with handles, and every field is edited in the inspector; each change is a command
// of the editing session (so it undoes, redoes and saves as a patch of the file's own text).
// The room can be played from its edited state with the simulator's hands and stopped again.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "sim/EditorHandles.h"
#include "sim/Png.h"
#include "sim/ViewCamera.h"

namespace keyhole {

class EditorDocument;
class EditorPanels;

struct EditorOptions {
    std::filesystem::path scenesFolder;
    /// A scene file or a logical name (default "escape_room").
    std::string scene;
    int width = 1280;
    int height = 720;
    /// No visible window (tests, screenshots).
    bool hidden = false;
    /// Where the camera starts and the point it looks at (default: the room's head).
    std::optional<Vec3> lookFrom;
    std::optional<Vec3> lookAt;
    /// The object (by path) selected at the start.
    std::string select;
};

class Editor {
public:
    explicit Editor(EditorOptions options);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    /// Opens the scene and the window: 0 when ready, else the exit code (2: the scene does
    /// not load or bad input, 3: no window), with the problems written to `err`.
    int Open(std::ostream& err);
    /// Runs until the window is closed (after the question about unsaved changes). 0.
    int Run();
    /// One frame: the window's events (pushed ones too), a play's logic frames, the picture.
    /// False once the editor is to close.
    bool Frame();

    EditorDocument& Document();
    HandleSettings& Handles();
    EditorPanels& Panels();
    /// The camera the view is drawn from.
    ViewCamera Camera() const;
    /// Where a world point lands in the window (pixels from the top left); false behind.
    bool Project(const Vec3& world, Vec2& pixel) const;
    /// The window's title as it stands.
    std::string Title() const;
    /// Draws the current state and returns the picture.
    Image Capture();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Opens, runs and closes an editor; the exit code.
int RunEditor(const EditorOptions& options, std::ostream& err);

}  // namespace keyhole

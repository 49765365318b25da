#pragma once
// A window's Dear ImGui context with its SDL2 and OpenGL 3 backends, shared by the simulator's
// and the editor's windows. Several windows may live in one process (tests): each has its own
// context, made current (with the window's GL context) by Activate.
struct ImGuiContext;
union SDL_Event;

namespace keyhole {

class SimWindow;

class WindowUi {
public:
    WindowUi() = default;
    ~WindowUi() { Destroy(); }
    WindowUi(const WindowUi&) = delete;
    WindowUi& operator=(const WindowUi&) = delete;

    /// Makes the context for `window` (open, its GL context current); no settings file.
    void Create(SimWindow& window);
    /// Shuts the backends down and frees the context (nothing when there is none).
    void Destroy();
    bool Created() const { return context_ != nullptr; }
    /// Makes the window's GL context and this ImGui context current.
    void Activate() const;
    /// Hands an event to ImGui.
    void Process(const SDL_Event& event) const;
    /// Starts a frame over a target of `width` by `height` pixels (a hidden window has no
    /// display of its own: the target is its display).
    void NewFrame(bool hidden, int width, int height) const;
    /// Draws the frame into the window's target, bound again at `width` by `height`.
    void Render(int width, int height) const;

private:
    SimWindow* window_ = nullptr;
    ImGuiContext* context_ = nullptr;
};

}  // namespace keyhole

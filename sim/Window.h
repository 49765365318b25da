#pragma once
// The simulator's SDL2 window with an OpenGL 3.3 core context, and the offscreen target the
// view is drawn into (so that screenshots do not depend on the display's pixel format).
#include <string>

#include "sim/Png.h"

struct SDL_Window;

namespace keyhole {

class SimWindow {
public:
    SimWindow() = default;
    ~SimWindow();
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    /// Opens the window (hidden when asked) and its context; false with `error` when there is
    /// no display or no OpenGL 3.3.
    bool Open(const char* title, int width, int height, bool hidden, std::string& error);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }
    SDL_Window* Handle() const { return window_; }
    void* Context() const { return context_; }
    /// The window's drawable size in pixels.
    void DrawableSize(int& width, int& height) const;

    /// Binds the offscreen target, made or resized to `width` by `height`.
    void BindTarget(int width, int height);
    /// The target's pixels, rows from the top.
    Image ReadTarget() const;
    /// Copies the target to the window and shows it.
    void Present();
    int TargetWidth() const { return targetWidth_; }
    int TargetHeight() const { return targetHeight_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    bool sdlStarted_ = false;
};

}  // namespace keyhole

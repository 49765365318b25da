/*
 * Brings up an SDL window with an OpenGL context and keeps an offscreen framebuffer that the view
 * is drawn into. After Open, BindTarget makes that framebuffer current for drawing; ReadTarget
 * then copies its pixels to memory, and Present scales it onto the window. The framebuffer, its
 * size and the SDL handles are shared state, and Close gives them back both after a failed Open
 * and on destruction.
 */
#include "sim/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace keyhole {

SimWindow::~SimWindow() {
    Close();
}

bool SimWindow::Open(const char* title, int width, int height, bool hidden, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display for the simulator window: ") + SDL_GetError();
        return false;
    }
    // Set before anything else can fail, so that Close on the error paths below also gives back
    // the video subsystem.
    sdlStarted_ = true;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden)
        flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error = std::string("cannot open the simulator window: ") + SDL_GetError();
        Close();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // A hidden window does not wait for the display's refresh; a visible one swaps in step with
    // it.
    SDL_GL_SetSwapInterval(hidden ? 0 : 1);
    // epoxy reports ten times the major version plus the minor, so 3.3 is 33. It needs the context
    // made current above.
    if (epoxy_gl_version() < 33) {
        error = "the display offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ", the simulator needs 3.3";
        Close();
        return false;
    }
    return true;
}

// Teardown runs in reverse order: the GL objects need the context, and the context needs the
// window. Each handle is cleared once released, so a second call, such as the destructor's after a
// failed Open, does nothing.
void SimWindow::Close() {
    if (context_) {
        if (fbo_) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteTextures(1, &color_);
            glDeleteRenderbuffers(1, &depth_);
            fbo_ = color_ = depth_ = 0;
        }
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdlStarted_ = false;
    }
}

void SimWindow::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void SimWindow::BindTarget(int width, int height) {
    // The storage is rebuilt only for the first call or a new size; otherwise the call just binds
    // the target and sets the viewport.
    if (!fbo_ || width != targetWidth_ || height != targetHeight_) {
        if (fbo_) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteTextures(1, &color_);
            glDeleteRenderbuffers(1, &depth_);
        }
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glGenTextures(1, &color_);
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        targetWidth_ = width;
        targetHeight_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width, height);
}

Image SimWindow::ReadTarget() const {
    Image img;
    img.width = targetWidth_;
    img.height = targetHeight_;
    img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Rows must be packed without padding to fit the buffer: at width 3 a row is 12 bytes, which
    // an alignment of 8 would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> flipped(img.rgba.size());
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    const size_t row = static_cast<size_t>(img.width) * 4;
    // GL returns the bottom row first, so at height 720 picture row 0 comes from row 719.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&flipped[(img.height - 1 - y) * row], row, &img.rgba[y * row]);
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255;  // the picture is opaque whatever blending left in alpha
    return img;
}

void SimWindow::Present() {
    int w = 0, h = 0;
    DrawableSize(w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // The window's framebuffer stays bound afterwards, so BindTarget must be called again before
    // the next offscreen drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
}

}  // namespace keyhole

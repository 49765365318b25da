/*
 * Ties one Dear ImGui context to one window: Create makes the context and starts both backends,
 * then a frame runs from NewFrame to Render. Process, NewFrame and Render work on whichever ImGui
 * context is current, so with several windows Activate has to come first.
 */
#include "sim/WindowUi.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "sim/Window.h"

namespace keyhole {

void WindowUi::Create(SimWindow& window) {
    window_ = &window;
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window.Handle(), window.Context());
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

void WindowUi::Destroy() {
    if (!context_)
        return;
    // The shutdowns act on the current contexts, so this window's are made current first; the
    // backends go before the ImGui context that holds their state.
    Activate();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
}

void WindowUi::Activate() const {
    if (window_ && window_->IsOpen())
        SDL_GL_MakeCurrent(window_->Handle(), window_->Context());
    if (context_)
        ImGui::SetCurrentContext(context_);
}

void WindowUi::Process(const SDL_Event& event) const {
    if (context_)
        ImGui_ImplSDL2_ProcessEvent(&event);
}

void WindowUi::NewFrame(bool hidden, int width, int height) const {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (hidden) {
        ImGuiIO& io = ImGui::GetIO();
        // Set after the SDL backend has written the window's own size and before ImGui::NewFrame
        // reads it.
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    }
    ImGui::NewFrame();
}

void WindowUi::Render(int width, int height) const {
    ImGui::Render();
    window_->BindTarget(width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace keyhole

/*
 * Renders the engine's scene into a headset, one image per eye, and appends a single projection
 * layer to the caller's list. Prepare opens the window and fills the graphics binding the session
 * is created with; Start then needs that session for the swapchains, and Draw needs what Start
 * built. All state sits in Impl, and both the binding and the layer are handed out as pointers
 * into it, so they last only as long as the object does. Stop releases everything while the
 * window's GL context still exists.
 */
#include "headset/StereoView.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <openxr/openxr_platform.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>

#include "headset/XrAxes.h"
#include "headset/XrCall.h"
#include "sim/SceneView.h"
#include "sim/ViewLabels.h"
#include "sim/Window.h"

namespace keyhole {

namespace {

// Sizes the fixed arrays. Start refuses a runtime that reports another view count, so Draw can
// index both eyes without further checks.
constexpr int kEyes = 2;

// What one eye owns. The textures in `images` belong to the swapchain and go with it; the depth
// renderbuffer is created here and has to be deleted here. Zero handles mean nothing has been made
// yet.
struct Eye {
    XrSwapchain swapchain = XR_NULL_HANDLE;
    std::vector<XrSwapchainImageOpenGLKHR> images;
    int width = 0;
    int height = 0;
    GLuint depth = 0;
};

}  // namespace

struct StereoView::Impl {
    SimWindow window;
    SceneView view;
    // Set once view.Create has succeeded, so that Stop destroys the view only when there is one.
    bool viewMade = false;
    // The labels' text, drawn into each eye where that eye sees the label's point.
    ImGuiContext* imgui = nullptr;
    // Kept as a member because Prepare returns its address, which must still be good when the
    // caller creates the session.
    XrGraphicsBindingOpenGLXlibKHR binding{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
    std::array<Eye, kEyes> eyes;
    GLuint fbo = 0;
    // The layer points at this array, and the caller's list points at the layer, so both must
    // outlive Draw until the frame has been ended. Locals would dangle by then.
    std::array<XrCompositionLayerProjectionView, kEyes> projected{};
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    // A copy of the caller's handle, taken in Start; it is not destroyed here.
    XrSession session = XR_NULL_HANDLE;

    // Needs the GL context current for the renderbuffers and the framebuffer. Null handles are
    // skipped, so it also cleans up after a Start that failed halfway, and a second call finds
    // nothing to do.
    void DestroySwapchains() {
        for (Eye& e : eyes) {
            if (e.depth)
                glDeleteRenderbuffers(1, &e.depth);
            if (e.swapchain != XR_NULL_HANDLE)
                xrDestroySwapchain(e.swapchain);
            // Clears the handles, so nothing is released twice, and the sizes, so EyeWidth and
            // EyeHeight go back to 0.
            e = Eye{};
        }
        if (fbo)
            glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
};

StereoView::StereoView() : impl_(std::make_unique<Impl>()) {}

StereoView::~StereoView() {
    Stop();
}

// `eye` must be 0 or 1. The result is 0 until Start has created that eye's swapchain, and 0 again
// after Stop.
int StereoView::EyeWidth(int eye) const {
    return impl_->eyes[eye].width;
}
int StereoView::EyeHeight(int eye) const {
    return impl_->eyes[eye].height;
}

bool StereoView::Prepare(HeadsetSession& session, const void*& binding, std::string& error) {
    Impl& m = *impl_;
    // Comes first because the GLX queries below read the context that is current on this thread.
    // On failure the window's own message in `error` is wrapped into the longer one.
    if (!m.window.Open("keyhole vr", 320, 240, true, error)) {
        error = "the headset view needs an X11 display with OpenGL 3.3 (" + error +
                "); --headless runs a session without graphics";
        return false;
    }
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the structure the caller was built with; the
    // query fails if it is not filled in.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m.window.Handle(), &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "the headset view needs an X11 display (OpenGL through GLX)";
        return false;
    }
    Display* display = info.info.x11.display;
    GLXContext context = glXGetCurrentContext();
    int fbConfigId = 0;
    if (!context || glXQueryContext(display, context, GLX_FBCONFIG_ID, &fbConfigId) != Success) {
        error = "the headset view found no current GLX context";
        return false;
    }
    // Asks for the configuration by the id of the context's own one, so the runtime is given the
    // configuration the context was really made with and not merely a similar one.
    const int attributes[] = {GLX_FBCONFIG_ID, fbConfigId, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count < 1) {
        error = "the headset view found no GLX frame buffer configuration for its context";
        return false;
    }
    m.binding.xDisplay = display;
    m.binding.glxFBConfig = configs[0];
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
    // A configuration may have no X visual; the id is then 0.
    m.binding.visualid = visual ? static_cast<uint32_t>(visual->visualid) : 0;
    if (visual)
        XFree(visual);
    // Frees only the array. The configuration handle copied into the binding stays usable.
    XFree(configs);
    m.binding.glxDrawable = glXGetCurrentDrawable();
    m.binding.glxContext = context;

    // An extension function, which the loader need not export, so it is looked up through the
    // instance. OpenXR also demands that the requirements be queried before a session is created
    // with OpenGL; without this call xrCreateSession fails.
    PFN_xrGetOpenGLGraphicsRequirementsKHR requirements = nullptr;
    if (!XrOk(xrGetInstanceProcAddr(session.Instance(), "xrGetOpenGLGraphicsRequirementsKHR",
                                    reinterpret_cast<PFN_xrVoidFunction*>(&requirements)),
              "xrGetInstanceProcAddr", error))
        return false;
    XrGraphicsRequirementsOpenGLKHR needed{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
    if (!XrOk(requirements(session.Instance(), session.System(), &needed),
              "xrGetOpenGLGraphicsRequirementsKHR", error))
        return false;
    // epoxy gives ten times the major version plus the minor: 46 becomes 4 and 6, that is OpenGL
    // 4.6. XrVersion keeps the major number in its highest bits, so a plain comparison orders
    // versions correctly.
    const int version = epoxy_gl_version();
    const XrVersion have = XR_MAKE_VERSION(version / 10, version % 10, 0);
    if (have < needed.minApiVersionSupported) {
        error = "the runtime needs OpenGL " +
                std::to_string(XR_VERSION_MAJOR(needed.minApiVersionSupported)) + "." +
                std::to_string(XR_VERSION_MINOR(needed.minApiVersionSupported)) + ", the display offers " +
                std::to_string(version / 10) + "." + std::to_string(version % 10);
        return false;
    }
    binding = &m.binding;
    return true;
}

// Each list is fetched by calling twice, first for the count and then for the data. A failure
// returns at once and leaves what was already made in Impl, where Stop finds it.
bool StereoView::Start(HeadsetSession& session, std::string& error) {
    Impl& m = *impl_;
    m.session = session.Session();
    uint32_t count = 0;
    if (!XrOk(
            xrEnumerateViewConfigurationViews(session.Instance(), session.System(),
                                              XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 0, &count, nullptr),
            "xrEnumerateViewConfigurationViews", error))
        return false;
    // The runtime checks the type tag of each element it fills, so every one is set beforehand.
    std::vector<XrViewConfigurationView> views(count, {XR_TYPE_VIEW_CONFIGURATION_VIEW});
    if (!XrOk(xrEnumerateViewConfigurationViews(session.Instance(), session.System(),
                                                XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, count, &count,
                                                views.data()),
              "xrEnumerateViewConfigurationViews", error))
        return false;
    if (count != kEyes) {
        error = "the runtime's stereo view configuration has " + std::to_string(count) + " views, not 2";
        return false;
    }
    if (!XrOk(xrEnumerateSwapchainFormats(m.session, 0, &count, nullptr), "xrEnumerateSwapchainFormats",
              error))
        return false;
    std::vector<int64_t> formats(count);
    if (!XrOk(xrEnumerateSwapchainFormats(m.session, count, &count, formats.data()),
              "xrEnumerateSwapchainFormats", error))
        return false;
    // The view writes display-ready colour (as on the simulator's window): a plain RGBA
    // image keeps it as it is; an sRGB one is taken as encoded already.
    int64_t format = 0;
    // Our order of preference decides, not the runtime's: if it lists sRGB first and plain RGBA8
    // second, RGBA8 is still taken. Zero serves as "none found yet".
    for (int64_t wanted : {int64_t(GL_RGBA8), int64_t(GL_SRGB8_ALPHA8)}) {
        if (!format && std::find(formats.begin(), formats.end(), wanted) != formats.end())
            format = wanted;
    }
    if (!format) {
        error = "the runtime offers no RGBA8 swapchain format";
        return false;
    }
    for (int e = 0; e < kEyes; ++e) {
        Eye& eye = m.eyes[e];
        // Each side is capped on its own: a recommended 5000 by 3000 becomes 4096 by 3000.
        // Swapchain, depth buffer, viewport and submitted rectangle all use these capped values
        // and must agree.
        eye.width = static_cast<int>(std::min<uint32_t>(views[e].recommendedImageRectWidth, 4096));
        eye.height = static_cast<int>(std::min<uint32_t>(views[e].recommendedImageRectHeight, 4096));
        XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
        info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
        info.format = format;
        // One sample and one array layer make each image a plain GL_TEXTURE_2D, which is how Draw
        // attaches it.
        info.sampleCount = 1;
        info.width = static_cast<uint32_t>(eye.width);
        info.height = static_cast<uint32_t>(eye.height);
        info.faceCount = 1;
        info.arraySize = 1;
        info.mipCount = 1;
        if (!XrOk(xrCreateSwapchain(m.session, &info, &eye.swapchain), "xrCreateSwapchain", error))
            return false;
        uint32_t images = 0;
        if (!XrOk(xrEnumerateSwapchainImages(eye.swapchain, 0, &images, nullptr),
                  "xrEnumerateSwapchainImages", error))
            return false;
        eye.images.assign(images, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
        if (!XrOk(
                xrEnumerateSwapchainImages(eye.swapchain, images, &images,
                                           reinterpret_cast<XrSwapchainImageBaseHeader*>(eye.images.data())),
                "xrEnumerateSwapchainImages", error))
            return false;
        // One depth buffer serves all images of this eye's swapchain, since only one is drawn at a
        // time. It has the eye's own size because the two eyes may differ.
        glGenRenderbuffers(1, &eye.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, eye.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, eye.width, eye.height);
    }
    glGenFramebuffers(1, &m.fbo);
    if (!m.view.Create(error))
        return false;
    m.viewMade = true;
    // The labels get an ImGui context of their own. The one that was current, possibly none, is
    // put back so that other ImGui users carry on undisturbed.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    m.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(m.imgui);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGui::SetCurrentContext(previous);
    return true;
}

// True does not promise a layer: without valid poses the list is left as it was. On success one
// layer is appended, pointing into Impl and overwritten by the next call.
bool StereoView::Draw(Engine& engine, HeadsetSession& session, const HeadsetFrame& frame,
                      const std::function<void(Vec3&, Quat&)>& toWorld,
                      std::vector<const XrCompositionLayerBaseHeader*>& layers, std::string& error) {
    Impl& m = *impl_;
    XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
    locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
    // The poses are predicted for the moment the frame is shown, not for now; otherwise the room
    // would lag behind the head.
    locate.displayTime = frame.displayTime;
    locate.space = session.TrackingSpace();
    XrViewState state{XR_TYPE_VIEW_STATE};
    std::array<XrView, kEyes> views;
    views.fill({XR_TYPE_VIEW});
    uint32_t count = 0;
    if (!XrOk(xrLocateViews(m.session, &locate, &state, kEyes, &count, views.data()), "xrLocateViews", error))
        return false;
    const XrViewStateFlags valid = XR_VIEW_STATE_POSITION_VALID_BIT | XR_VIEW_STATE_ORIENTATION_VALID_BIT;
    if ((state.viewStateFlags & valid) != valid || count != kEyes)
        return true;  // no views to draw from: the frame goes without a layer

    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    for (int e = 0; e < kEyes; ++e) {
        Eye& eye = m.eyes[e];
        // The runtime chooses the image, so the index must be asked for every frame. Acquire,
        // wait, draw, release is the required order: before the wait returns, the compositor may
        // still be reading the image.
        uint32_t index = 0;
        XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
        if (!XrOk(xrAcquireSwapchainImage(eye.swapchain, &acquire, &index), "xrAcquireSwapchainImage", error))
            return false;
        XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
        wait.timeout = XR_INFINITE_DURATION;
        if (!XrOk(xrWaitSwapchainImage(eye.swapchain, &wait), "xrWaitSwapchainImage", error))
            return false;

        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, eye.images[index].image,
                               0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, eye.depth);
        glViewport(0, 0, eye.width, eye.height);

        // The eye's pose goes from OpenXR's axes to the engine's, and `toWorld` then carries it
        // from the tracking space into the scene. The layer below keeps the untouched
        // tracking-space pose.
        ViewCamera camera;
        camera.position = EngineFromXr(views[e].pose.position);
        camera.rotation = EngineFromXr(views[e].pose.orientation);
        toWorld(camera.position, camera.rotation);
        // OpenXR's angles are about its own axes: left and down negative, as the view's edges.
        const XrFovf& fov = views[e].fov;
        // Edges are tangents, that is offsets at distance 1: a left angle of -50 degrees gives
        // -1.19 and a right angle of 45 degrees gives 1.0, so the view need not be symmetric.
        camera.edges = Vec4(std::tan(fov.angleLeft), std::tan(fov.angleRight), std::tan(fov.angleDown),
                            std::tan(fov.angleUp));
        m.view.Draw(engine, camera, eye.width, eye.height, ViewOptions{});
        if (!m.view.Labels().empty()) {
            // Each eye projects the labels' points itself, so a label stands at its place in
            // the room for both eyes.
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(m.imgui);
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(static_cast<float>(eye.width), static_cast<float>(eye.height));
            io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
            // Nanoseconds to seconds: 11111111 becomes about 0.0111. ImGui insists on a positive
            // step, hence the fallback when no period is known.
            io.DeltaTime =
                frame.displayPeriod > 0 ? static_cast<float>(frame.displayPeriod * 1e-9) : 1.0f / 72.0f;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui::NewFrame();
            AddViewLabels(*ImGui::GetBackgroundDrawList(), m.view.Labels(), 1.0f);
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            ImGui::SetCurrentContext(previous);
            // The next eye's attachment calls act on whichever framebuffer is bound, so ours is
            // bound again after the labels.
            glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
        }

        XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
        if (!XrOk(xrReleaseSwapchainImage(eye.swapchain, &release), "xrReleaseSwapchainImage", error))
            return false;

        XrCompositionLayerProjectionView& p = m.projected[e];
        p = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
        // Must be the very pose and field of view the image was drawn with, since the runtime
        // corrects for head movement from them.
        p.pose = views[e].pose;
        p.fov = views[e].fov;
        p.subImage.swapchain = eye.swapchain;
        p.subImage.imageRect = {{0, 0}, {eye.width, eye.height}};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.layer = {XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    // The same space the views were located in; with another one the submitted poses would mean
    // something else.
    m.layer.space = session.TrackingSpace();
    m.layer.viewCount = kEyes;
    m.layer.views = m.projected.data();
    layers.push_back(reinterpret_cast<const XrCompositionLayerBaseHeader*>(&m.layer));
    return true;
}

// The window goes last because the GL deletions need its context. If it is not open, there is
// nothing made with that context to release.
void StereoView::Stop() {
    Impl& m = *impl_;
    if (m.window.IsOpen()) {
        if (m.imgui) {
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(m.imgui);
            ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext(m.imgui);
            // If the labels' context was itself the current one, it has just been destroyed, so
            // null is set instead of a dangling pointer.
            ImGui::SetCurrentContext(previous == m.imgui ? nullptr : previous);
            m.imgui = nullptr;
        }
        if (m.viewMade)
            m.view.Destroy();
        m.viewMade = false;
        m.DestroySwapchains();
    }
    m.window.Close();
}

}  // namespace keyhole

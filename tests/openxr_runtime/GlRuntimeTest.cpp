// The scripted OpenXR test runtime's OpenGL sessions: swapchain images are textures in the
// application's context, and the runtime writes an eye's image to a PNG. Needs a display
// (label "gui": run under xvfb-run); without one the tests skip.
#include "sim/Png.h"
#include "tests/openxr_runtime/XrTestClient.h"
#include "tests/support/Files.h"

// Last, as X11's macros (None, Bool) would clash with GoogleTest's names.
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#define XR_USE_PLATFORM_XLIB
#define XR_USE_GRAPHICS_API_OPENGL
#include <openxr/openxr_platform.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace keyhole::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// A constant instead of an #if around the tests, so they are still compiled in such a build and
// report themselves as skipped through GL_OR_SKIP.
constexpr bool kLeakCheckedBuild = true;  // the system's GL driver leaks at exit
#else
constexpr bool kLeakCheckedBuild = false;
#endif

// A GL 3.3 core context on a small pbuffer of an X display.
struct GlContext {
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
    // Empty only when the constructor got through to a current context; otherwise the reason,
    // which GL_OR_SKIP prints. Tests must check it before using the other members.
    std::string problem;

    GlContext() {
        // Checked before connecting, so a machine without a display skips at once instead of going
        // through 50 tries of 20 ms, about a second.
        const char* x = std::getenv("DISPLAY");
        if (!x || !*x) {
            problem = "no display (run under xvfb-run)";
            return;
        }
        // A busy Xvfb turns connections away for a moment (EAGAIN): try again a little later.
        for (int attempt = 0; attempt < 50 && !display; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (!display)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!display) {
            problem = std::string("cannot open the display ") + x;
            return;
        }
        // Pairs of attribute and value, ended by 0. GLX treats the colour and depth sizes as
        // minimums.
        const int attrs[] = {GLX_DRAWABLE_TYPE,
                             GLX_PBUFFER_BIT,
                             GLX_RENDER_TYPE,
                             GLX_RGBA_BIT,
                             GLX_RED_SIZE,
                             8,
                             GLX_GREEN_SIZE,
                             8,
                             GLX_BLUE_SIZE,
                             8,
                             GLX_ALPHA_SIZE,
                             8,
                             GLX_DEPTH_SIZE,
                             24,
                             0};
        int n = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attrs, &n);
        if (!configs || n == 0) {
            problem = "no GLX pbuffer configuration";
            return;
        }
        // The handle is copied out before XFree releases the array that held it; the configuration
        // itself belongs to the display and stays valid.
        config = configs[0];
        XFree(configs);
        const int pb[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, 0};
        // The pbuffer only gives the context something to be current on. The tests draw into
        // swapchain textures through framebuffers, so 16 by 16 is enough.
        pbuffer = glXCreatePbuffer(display, config, pb);
        // Without the extension, `context` stays null and the check below turns that into a
        // problem text.
        if (epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_ARB_create_context_profile")) {
            const int ctx[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                               3,
                               GLX_CONTEXT_MINOR_VERSION_ARB,
                               3,
                               GLX_CONTEXT_PROFILE_MASK_ARB,
                               GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                               0};
            context = glXCreateContextAttribsARB(display, config, nullptr, True, ctx);
        }
        // A null context is caught before the attempt to make it current. On success the context
        // stays current on this thread, which the plain gl calls in the helpers and tests rely on.
        if (!context || !glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
            problem = "no GL 3.3 core context";
            return;
        }
    }
    // Also runs after a constructor that returned early, hence the null checks. The context is
    // released from the thread before it is destroyed, and the display is closed last because the
    // other calls need it. Tests declare the GlContext before the Client, so it is destroyed after
    // it.
    ~GlContext() {
        if (display) {
            glXMakeContextCurrent(display, 0, 0, nullptr);
            if (context)
                glXDestroyContext(display, context);
            if (pbuffer)
                glXDestroyPbuffer(display, pbuffer);
            XCloseDisplay(display);
        }
    }
    // Passes on the handles without ownership, so the result is usable only while this GlContext
    // lives.
    XrGraphicsBindingOpenGLXlibKHR Binding() const {
        XrGraphicsBindingOpenGLXlibKHR b{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
        b.xDisplay = display;
        b.glxFBConfig = config;
        b.glxDrawable = pbuffer;
        b.glxContext = context;
        return b;
    }
};

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and the test would carry on.
#define GL_OR_SKIP(gl)                                 \
    if (kLeakCheckedBuild)                             \
        GTEST_SKIP() << "the GL driver leaks at exit"; \
    if (!(gl).problem.empty())                         \
        GTEST_SKIP() << (gl).problem;

// OpenXR requires this query before a session is created with OpenGL; the first test checks that
// leaving it out is refused. The function belongs to an extension, so its address is fetched from
// the instance, which must therefore exist already.
void QueryRequirements(Client& c) {
    PFN_xrGetOpenGLGraphicsRequirementsKHR get = nullptr;
    XR_OK(xrGetInstanceProcAddr(c.instance, "xrGetOpenGLGraphicsRequirementsKHR",
                                reinterpret_cast<PFN_xrVoidFunction*>(&get)));
    XrGraphicsRequirementsOpenGLKHR req{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
    XR_OK(get(c.instance, c.system, &req));
    // The same version that GlContext asks for, so its context meets the minimum.
    EXPECT_EQ(req.minApiVersionSupported, XR_MAKE_VERSION(3, 3, 0));
}

// Width and height of one eye's picture in pixels. A side-by-side swapchain is 2 * 32 = 64 wide,
// with the right eye starting at x = 32.
constexpr int kEye = 32;

// Acquires the next image of `chain` and waits for it; its index.
uint32_t AcquireImage(XrSwapchain chain) {
    uint32_t index = 0;
    EXPECT_EQ(xrAcquireSwapchainImage(chain, nullptr, &index), XR_SUCCESS);
    // An acquired image may still be in use by the runtime, so it must be waited on before it is
    // drawn to. The caller has to release it afterwards.
    XrSwapchainImageWaitInfo wi{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
    wi.timeout = XR_INFINITE_DURATION;
    EXPECT_EQ(xrWaitSwapchainImage(chain, &wi), XR_SUCCESS);
    return index;
}

// Ends the frame with a projection layer of the two views from `chain`: side by side in one image,
// or (`layered`) each eye in its own layer of an array image.
void SubmitViews(Client& c, XrSwapchain chain, bool layered) {
    // The views are located in the same space that the layer names below; with different spaces
    // the poses would be read wrongly.
    const std::array<XrView, 2> views = c.Views(c.stage);
    XrCompositionLayerProjectionView pv[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                              {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
    for (int eye = 0; eye < 2; ++eye) {
        pv[eye].pose = views[eye].pose;
        pv[eye].fov = views[eye].fov;
        pv[eye].subImage.swapchain = chain;
        // For the right eye, side by side gives x = 32 in array layer 0, while `layered` gives x =
        // 0 in array layer 1.
        pv[eye].subImage.imageRect = {{layered ? 0 : eye * kEye, 0}, {kEye, kEye}};
        pv[eye].subImage.imageArrayIndex = layered ? static_cast<uint32_t>(eye) : 0u;
    }
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    layer.space = c.stage;
    layer.viewCount = 2;
    layer.views = pv;
    // The layer, its views and this array are locals linked by pointers, so the frame has to be
    // finished before the function returns.
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
    c.FinishFrame(1, layers);
}

// One frame into a swapchain twice an eye wide: the left eye cleared to `left`, the right to `right`.
void DrawFrame(Client& c, XrSwapchain chain, const std::vector<GLuint>& images, const float (&left)[3],
               const float (&right)[3]) {
    // One whole frame in the order OpenXR needs: start, acquire and wait, draw, release, submit.
    // The images must be those of `chain`, in enumeration order, because the acquired index
    // selects the texture.
    c.StartFrame();
    EXPECT_TRUE(c.frame.shouldRender);
    const uint32_t index = AcquireImage(chain);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, images[index], 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // glClear ignores the viewport but obeys the scissor box, which is what lets each half have
    // its own colour.
    glEnable(GL_SCISSOR_TEST);
    for (int eye = 0; eye < 2; ++eye) {
        const float* rgb = eye == 0 ? left : right;
        glScissor(eye * kEye, 0, kEye, kEye);
        glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // A mark in the top left corner of the left eye, to see which way up the picture is.
    glScissor(0, kEye - 4, 4, 4);
    // GL counts rows from the bottom, so the mark covers y = 28 to 31 and should come out as rows
    // 0 to 3 of the PNG.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the scissor test would confine later clears to the small mark.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    // Waits until the drawing is complete before the image goes back to the runtime.
    glFinish();
    XR_OK(xrReleaseSwapchainImage(chain, nullptr));

    // Submitted only after the release: a layer whose swapchain has had no image released is
    // refused, as the last test shows.
    SubmitViews(c, chain, false);
}

// A swapchain and the texture names of its images, at the positions that xrAcquireSwapchainImage
// returns. The textures belong to the swapchain, so the tests don't delete them.
struct GlSession {
    XrSwapchain chain = XR_NULL_HANDLE;
    std::vector<GLuint> images;
};

void MakeSwapchain(Client& c, GlSession& g) {
    uint32_t n = 0;
    // A capacity of 0 asks only for the count; the second call fills the array. The images below
    // are fetched in the same way.
    XR_OK(xrEnumerateSwapchainFormats(c.session, 0, &n, nullptr));
    std::vector<int64_t> formats(n);
    XR_OK(xrEnumerateSwapchainFormats(c.session, n, &n, formats.data()));
    ASSERT_GE(formats.size(), 3u);
    // OpenXR lists formats in the runtime's order of preference, so this checks the preferred one,
    // while the other two only have to be present.
    EXPECT_EQ(formats[0], GL_SRGB8_ALPHA8);
    EXPECT_NE(std::find(formats.begin(), formats.end(), GL_RGBA8), formats.end());
    EXPECT_NE(std::find(formats.begin(), formats.end(), GL_DEPTH_COMPONENT24), formats.end());
    XrSwapchainCreateInfo sci{XR_TYPE_SWAPCHAIN_CREATE_INFO};
    sci.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
    sci.format = GL_RGBA8;
    sci.sampleCount = 1;
    sci.width = 2 * kEye;
    sci.height = kEye;
    sci.faceCount = 1;
    sci.arraySize = 1;
    sci.mipCount = 1;
    XR_OK(xrCreateSwapchain(c.session, &sci, &g.chain));
    XR_OK(xrEnumerateSwapchainImages(g.chain, 0, &n, nullptr));
    // Each element needs its type set before the call, as OpenXR requires for output structures.
    std::vector<XrSwapchainImageOpenGLKHR> imgs(n, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
    XR_OK(xrEnumerateSwapchainImages(g.chain, n, &n,
                                     reinterpret_cast<XrSwapchainImageBaseHeader*>(imgs.data())));
    for (const auto& i : imgs) {
        // glIsTexture answers for the current context, so the application's context must be
        // current here.
        EXPECT_TRUE(glIsTexture(i.image)) << "a texture of the application's context";
        glBindTexture(GL_TEXTURE_2D, i.image);
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, 2 * kEye);
        g.images.push_back(i.image);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // The same description is reused with only format and usage changed. This checks that a depth
    // swapchain can be created and destroyed; none is kept in `g`.
    sci.format = GL_DEPTH_COMPONENT24;
    sci.usageFlags = XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    XrSwapchain depth = XR_NULL_HANDLE;
    XR_OK(xrCreateSwapchain(c.session, &sci, &depth));
    XR_OK(xrDestroySwapchain(depth));
}

// An OpenGL session in the context's binding, begun, with its colour swapchain.
void StartSession(Client& c, const GlContext& gl, GlSession& g) {
    // The order matters: the requirements query needs the instance and must precede the session,
    // and the swapchain needs the session. The first test spells these steps out itself, to try a
    // session before the query.
    XR_OK(c.CreateInstance(true));
    QueryRequirements(c);
    const XrGraphicsBindingOpenGLXlibKHR binding = gl.Binding();
    XR_OK(c.CreateSession(&binding));
    MakeSwapchain(c, g);
    c.Begin();
}

// Coordinates count from the top left of the decoded picture. The bounds are asserted before the
// pixel is read. The match is exact, which suits channels cleared to 0 or 1, stored as 0 or 255.
void ExpectColour(const Image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    ASSERT_LT(x, image.width);
    ASSERT_LT(y, image.height);
    const uint8_t* p = image.At(x, y);
    EXPECT_EQ(p[0], r) << x << "," << y;
    EXPECT_EQ(p[1], g) << x << "," << y;
    EXPECT_EQ(p[2], b) << x << "," << y;
}

Image ReadPng(const std::filesystem::path& p) {
    const std::string bytes = ReadText(p);
    Image image;
    EXPECT_TRUE(DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), image)) << p;
    return image;
}

TEST(XrRuntimeGl, SwapchainImagesAreTexturesAndAnEyeIsWrittenToAPng) {
    GlContext gl;
    GL_OR_SKIP(gl);
    const auto dir = TestFolder();
    // Ten scripted frames leave room for the three drawn below.
    const auto record = UseScript(dir, R"({"steps": [{"runtime": "wait", "frames": 10}]})");
    // With "both", the runtime puts the eye's name into the file name: eye.png becomes
    // eye-left.png and eye-right.png. The frame number counts from 0, so "1" is the second frame
    // drawn.
    setenv("KEYHOLE_XR_EYE_PNG", (dir / "eye.png").c_str(), 1);
    setenv("KEYHOLE_XR_EYE_PNG_EYE", "both", 1);
    setenv("KEYHOLE_XR_EYE_PNG_FRAME", "1", 1);
    Client c;
    XR_OK(c.CreateInstance(true));
    const XrGraphicsBindingOpenGLXlibKHR binding = gl.Binding();
    XrSession early = XR_NULL_HANDLE;
    XrSessionCreateInfo ci{XR_TYPE_SESSION_CREATE_INFO};
    ci.next = &binding;
    ci.systemId = c.system;
    // Everything else the session needs is in place, so the missing requirements query is the sole
    // cause of this error.
    EXPECT_EQ(xrCreateSession(c.instance, &ci, &early), XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
    QueryRequirements(c);
    XR_OK(c.CreateSession(&binding));
    GlSession g;
    MakeSwapchain(c, g);
    c.Begin();
    const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
    // The frames before and after the chosen one are blue in both eyes, so a picture taken one
    // frame off would fail the red and green checks.
    DrawFrame(c, g.chain, g.images, blue, blue);
    DrawFrame(c, g.chain, g.images, red, green);  // frame 1: this one is written
    DrawFrame(c, g.chain, g.images, blue, blue);
    // Read while the session is still running: with a frame number set, the files must not wait
    // for its end.
    const Image left = ReadPng(dir / "eye-left.png");
    const Image right = ReadPng(dir / "eye-right.png");
    EXPECT_EQ(left.width, kEye);
    EXPECT_EQ(left.height, kEye);
    ExpectColour(left, kEye / 2, kEye / 2, 255, 0, 0);
    ExpectColour(left, 1, 1, 255, 255, 255);  // the mark: the top row of the picture is the top
    // Row 30 of the same column lies near the bottom and must be red; a picture written upside
    // down would show the white mark here.
    ExpectColour(left, 1, kEye - 2, 255, 0, 0);
    ExpectColour(right, kEye / 2, kEye / 2, 0, 255, 0);
    // One record line for each eye, both for frame 1.
    EXPECT_EQ(RecordLinesWith(record, "\"png\", \"frame\": 1").size(), 2u);
    // The environment is shared by the whole process, so settings left behind would reach the
    // tests that run later.
    unsetenv("KEYHOLE_XR_EYE_PNG");
    unsetenv("KEYHOLE_XR_EYE_PNG_EYE");
    unsetenv("KEYHOLE_XR_EYE_PNG_FRAME");
}

TEST(XrRuntimeGl, WithoutAFrameTheLastSubmittedImageIsWrittenWhenTheSessionEnds) {
    GlContext gl;
    GL_OR_SKIP(gl);
    const auto dir = TestFolder();
    UseScript(dir, R"({"steps": [{"runtime": "wait", "frames": 3}], "runtime": {"exitAtEnd": true}})");
    setenv("KEYHOLE_XR_EYE_PNG", (dir / "right.png").c_str(), 1);
    // With a single eye the file keeps the name it was given, with no suffix.
    setenv("KEYHOLE_XR_EYE_PNG_EYE", "right", 1);
    Client c;
    GlSession g;
    StartSession(c, gl, g);
    const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
    DrawFrame(c, g.chain, g.images, red, red);
    DrawFrame(c, g.chain, g.images, red, red);
    // Green occurs only in this frame's right half, so finding it proves both the last frame and
    // the right eye.
    DrawFrame(c, g.chain, g.images, blue, green);
    // Nothing may be written earlier, as the runtime can't know which frame is the last until the
    // session ends.
    EXPECT_FALSE(std::filesystem::exists(dir / "right.png"));
    c.End();
    ExpectColour(ReadPng(dir / "right.png"), 3, 3, 0, 255, 0);
    unsetenv("KEYHOLE_XR_EYE_PNG");
    unsetenv("KEYHOLE_XR_EYE_PNG_EYE");
}

TEST(XrRuntimeGl, AnEyeCanBeALayerOfAnArraySwapchain) {
    GlContext gl;
    GL_OR_SKIP(gl);
    const auto dir = TestFolder();
    UseScript(dir, R"({"steps": [{"runtime": "wait", "frames": 2}]})");
    setenv("KEYHOLE_XR_EYE_PNG", (dir / "eye.png").c_str(), 1);
    setenv("KEYHOLE_XR_EYE_PNG_EYE", "both", 1);
    setenv("KEYHOLE_XR_EYE_PNG_FRAME", "0", 1);
    Client c;
    XR_OK(c.CreateInstance(true));
    QueryRequirements(c);
    const XrGraphicsBindingOpenGLXlibKHR binding = gl.Binding();
    XR_OK(c.CreateSession(&binding));
    XrSwapchainCreateInfo sci{XR_TYPE_SWAPCHAIN_CREATE_INFO};
    sci.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT;
    sci.format = GL_SRGB8_ALPHA8;
    sci.sampleCount = 1;
    sci.width = kEye;
    sci.height = kEye;
    sci.faceCount = 1;
    // Two layers of 32 by 32, one for each eye, instead of one image of double width.
    sci.arraySize = 2;
    sci.mipCount = 1;
    XrSwapchain chain = XR_NULL_HANDLE;
    // With no context current the runtime makes the session's current for the call, then none again.
    glXMakeContextCurrent(gl.display, 0, 0, nullptr);
    XR_OK(xrCreateSwapchain(c.session, &sci, &chain));
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    // The gl calls from here on need the context current again, so the test stops if that fails.
    ASSERT_TRUE(glXMakeContextCurrent(gl.display, gl.pbuffer, gl.pbuffer, gl.context));
    uint32_t n = 0;
    XR_OK(xrEnumerateSwapchainImages(chain, 0, &n, nullptr));
    std::vector<XrSwapchainImageOpenGLKHR> imgs(n, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
    XR_OK(
        xrEnumerateSwapchainImages(chain, n, &n, reinterpret_cast<XrSwapchainImageBaseHeader*>(imgs.data())));
    c.Begin();
    c.StartFrame();
    const uint32_t index = AcquireImage(chain);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    for (int eye = 0; eye < 2; ++eye) {
        // Attaches a single layer of the array texture at mip level 0, so each clear reaches one
        // eye only.
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, imgs[index].image, 0, eye);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Layer 0 becomes red and layer 1 green. sRGB encoding leaves 0 and 1 unchanged, so exact
        // checks work with this format too.
        glClearColor(eye == 0 ? 1.0f : 0.0f, eye == 0 ? 0.0f : 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glFinish();
    XR_OK(xrReleaseSwapchainImage(chain, nullptr));
    SubmitViews(c, chain, true);
    ExpectColour(ReadPng(dir / "eye-left.png"), 5, 5, 255, 0, 0);
    ExpectColour(ReadPng(dir / "eye-right.png"), 5, 5, 0, 255, 0);
    unsetenv("KEYHOLE_XR_EYE_PNG");
    unsetenv("KEYHOLE_XR_EYE_PNG_EYE");
    unsetenv("KEYHOLE_XR_EYE_PNG_FRAME");
}

TEST(XrRuntimeGl, ALayerOutsideItsSwapchainIsRefused) {
    GlContext gl;
    GL_OR_SKIP(gl);
    const auto dir = TestFolder();
    UseScript(dir, R"({"steps": []})");
    Client c;
    GlSession g;
    StartSession(c, gl, g);
    c.StartFrame();
    XrCompositionLayerProjectionView pv[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                              {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
    for (auto& v : pv) {
        // The initialiser leaves the pose all zero, which is not a valid rotation; w = 1 makes it
        // the identity, so the pose can't be the cause of a refusal.
        v.pose.orientation.w = 1.0f;
        v.subImage.swapchain = g.chain;
        v.subImage.imageRect = {{0, 0}, {kEye, kEye}};
    }
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    layer.space = c.stage;
    layer.viewCount = 2;
    layer.views = pv;
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
    // Filled in by hand so that each result code can be checked. It reaches `pv` through pointers,
    // so later changes to the rectangles take effect in the next call without rebuilding it.
    XrFrameEndInfo ei{XR_TYPE_FRAME_END_INFO};
    ei.displayTime = c.frame.predictedDisplayTime;
    ei.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    ei.layerCount = 1;
    ei.layers = layers;
    // A refused xrEndFrame leaves the frame open, which is why the same frame can be submitted
    // again below.
    EXPECT_EQ(xrEndFrame(c.session, &ei), XR_ERROR_LAYER_INVALID) << "no image of the swapchain was released";
    uint32_t index = 0;
    XR_OK(xrAcquireSwapchainImage(g.chain, nullptr, &index));
    // The refused release leaves the image acquired, so the wait and the second release below
    // still apply to it.
    EXPECT_EQ(xrReleaseSwapchainImage(g.chain, nullptr), XR_ERROR_CALL_ORDER_INVALID) << "not waited on";
    XrSwapchainImageWaitInfo wi{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
    wi.timeout = XR_INFINITE_DURATION;
    XR_OK(xrWaitSwapchainImage(g.chain, &wi));
    XR_OK(xrReleaseSwapchainImage(g.chain, nullptr));
    // 33 + 32 = 65 is one pixel past the 64-pixel width.
    pv[1].subImage.imageRect = {{kEye + 1, 0}, {kEye, kEye}};
    EXPECT_EQ(xrEndFrame(c.session, &ei), XR_ERROR_SWAPCHAIN_RECT_INVALID);
    // 32 + 32 = 64 ends exactly at the edge, which is allowed, and this call finally ends the
    // frame.
    pv[1].subImage.imageRect = {{kEye, 0}, {kEye, kEye}};
    XR_OK(xrEndFrame(c.session, &ei));
}

}  // namespace
}  // namespace keyhole::testing

// The test runtime's OpenGL side: graphics requirements, swapchains whose images are textures
// in the application's context, and the PNG of an eye's image.
#include "Objects.h"
#include "sim/Png.h"

#include <GL/glext.h>

namespace keyhole::xrrt {

namespace {

using TexStorage2D = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using TexStorage3D = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLsizei);
using BindBuffer = void (*)(GLenum, GLuint);

// The cast is unchecked, so F must match the GL function's real signature. The result can be null,
// which callers test before use.
template <class F>
F Proc(const char* name) {
    return reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// Turns a handle into its swapchain for the entry points below. On a bad handle sc is null and
// must not be used.
XrResult SessionOf(XrSwapchain h, Swapchain*& sc) {
    sc = GetSwapchain(h);
    return sc ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
}

}  // namespace

const std::vector<int64_t>& ColorFormats() {
    static const std::vector<int64_t> f{GL_SRGB8_ALPHA8, GL_RGBA8};
    return f;
}

// OpenXR applications read this order as the runtime's preference, so sRGB colour comes first.
// CreateSwapchain accepts exactly these formats, and a depth format added here must be added to
// IsDepthFormat too.
const std::vector<int64_t>& SwapchainFormats() {
    static const std::vector<int64_t> f{GL_SRGB8_ALPHA8,       GL_RGBA8,
                                        GL_DEPTH_COMPONENT32F, GL_DEPTH24_STENCIL8,
                                        GL_DEPTH_COMPONENT24,  GL_DEPTH_COMPONENT16};
    return f;
}

// WriteEyePng uses this to refuse depth images, which it cannot read back as RGBA.
bool IsDepthFormat(int64_t format) {
    return format == GL_DEPTH_COMPONENT32F || format == GL_DEPTH24_STENCIL8 ||
           format == GL_DEPTH_COMPONENT24 || format == GL_DEPTH_COMPONENT16;
}

// Saves what is current, then switches to the session's context. The first return leaves the four
// outputs unset, so they may be handed to RestoreContext only when this returned true.
bool MakeSessionContextCurrent(Session& s, Display*& oldDisplay, GLXDrawable& oldDraw, GLXDrawable& oldRead,
                               GLXContext& oldContext) {
    if (s.headless || !s.context)
        return false;
    oldContext = glXGetCurrentContext();
    oldDisplay = glXGetCurrentDisplay();
    oldDraw = glXGetCurrentDrawable();
    oldRead = glXGetCurrentReadDrawable();
    // Already current: the application's drawables stay bound, and RestoreContext will find the
    // same context and do nothing.
    if (oldContext == s.context)
        return true;
    return glXMakeContextCurrent(s.display, s.drawable, s.drawable, s.context) == True;
}

void RestoreContext(Display* oldDisplay, GLXDrawable oldDraw, GLXDrawable oldRead, GLXContext oldContext) {
    if (oldContext == glXGetCurrentContext())
        return;
    // If nothing was current before, there is no old context to return to, so the session's
    // context is released through its own display.
    if (oldContext && oldDisplay)
        glXMakeContextCurrent(oldDisplay, oldDraw, oldRead, oldContext);
    else if (Display* d = glXGetCurrentDisplay())
        glXMakeContextCurrent(d, 0, 0, nullptr);
}

// The result starts as a failure and turns to success only on the last line of the lambda, so an
// early return, or a context that cannot be made current, is reported without further code.
XrResult CreateSwapchainImages(Swapchain& sc) {
    XrResult result = XR_ERROR_RUNTIME_FAILURE;
    WithContext(*sc.session, [&] {
        const XrSwapchainCreateInfo& ci = sc.info;
        // One layer makes a plain 2D texture, two or more an array texture. The binding query, the
        // storage call and the later read-back all follow this choice.
        sc.target = ci.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        const GLenum binding =
            sc.target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_2D_ARRAY;
        GLint previous = 0;
        // This is the application's context, so its texture binding is saved here and put back
        // below.
        glGetIntegerv(binding, &previous);
        const auto storage2D = Proc<TexStorage2D>("glTexStorage2D");
        const auto storage3D = Proc<TexStorage3D>("glTexStorage3D");
        if (!storage2D || !storage3D)
            return;
        // Clears errors left by earlier GL calls; otherwise the check after the loop would blame
        // them on these textures.
        while (glGetError() != GL_NO_ERROR) {
        }
        sc.images.assign(3, 0);
        glGenTextures(3, sc.images.data());
        for (GLuint tex : sc.images) {
            glBindTexture(sc.target, tex);
            if (sc.target == GL_TEXTURE_2D)
                storage2D(sc.target, static_cast<GLsizei>(ci.mipCount), static_cast<GLenum>(ci.format),
                          static_cast<GLsizei>(ci.width), static_cast<GLsizei>(ci.height));
            else
                storage3D(sc.target, static_cast<GLsizei>(ci.mipCount), static_cast<GLenum>(ci.format),
                          static_cast<GLsizei>(ci.width), static_cast<GLsizei>(ci.height),
                          static_cast<GLsizei>(ci.arraySize));
            // The default minifying filter reads mipmaps; GL_LINEAR samples the base level only.
            glTexParameteri(sc.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(sc.target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        glBindTexture(sc.target, static_cast<GLuint>(previous));
        // One failure gives up all three textures, so a swapchain has either three images or none.
        // Other code here relies on that by testing for an empty list.
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(3, sc.images.data());
            sc.images.clear();
            return;
        }
        result = XR_SUCCESS;
    });
    return result;
}

void DestroySwapchainImages(Swapchain& sc) {
    if (sc.images.empty())
        return;
    // Only in the session's own context: the application may have destroyed it already.
    if (glXGetCurrentContext() == sc.session->context)
        glDeleteTextures(static_cast<GLsizei>(sc.images.size()), sc.images.data());
    // Cleared even when the textures were not deleted, so their names are not used again and a
    // second call returns early.
    sc.images.clear();
}

// The images go first, while sc still has its session to compare contexts with. The handle goes
// last, since both steps before it still use sc.
void ForgetSwapchain(Swapchain& sc) {
    DestroySwapchainImages(sc);
    std::erase(sc.session->swapchains, &sc);
    Unregister(sc.handle);
}

// Reads back the images of the last submitted projection views and writes one PNG per chosen eye.
// A failure does not stop the other eye: it goes into the record and to stderr.
void WriteEyePng(Session& s) {
    Instance& in = *s.instance;
    // This return leaves pngWritten false. Past it the flag is set before any reading, so it stays
    // true even if an eye fails.
    if (!s.haveLayer) {
        in.record.Line("png", s.frame, ", \"error\": \"no projection layer was submitted\"");
        return;
    }
    s.pngWritten = true;
    for (int eye = 0; eye < 2; ++eye) {
        // 0 is the left eye, 1 the right, and 2 both, in which case each file name needs its own
        // tag.
        if (in.pngEye != 2 && in.pngEye != eye)
            continue;
        std::string path = in.pngPath;
        if (in.pngEye == 2) {
            const size_t dot = path.rfind('.');
            const size_t slash = path.rfind('/');
            const std::string tag = eye == 0 ? "-left" : "-right";
            // The dot counts only if it is in the file name: "out/shot.png" becomes
            // "out/shot-left.png", but "run.1/shot" has its dot before the slash and becomes
            // "run.1/shot-left".
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                path.insert(dot, tag);
            else
                path += tag;
        }
        const ViewImage& view = s.lastViews[eye];
        // Looked up again by handle because the application may have destroyed the swapchain since
        // it submitted the layer.
        Swapchain* sc = static_cast<Swapchain*>(Lookup(view.swapchain, ObjectType::Swapchain));
        std::string error;
        if (!sc || sc->images.empty() || IsDepthFormat(sc->info.format)) {
            error = "the eye's swapchain is gone or holds no colour";
        } else {
            const uint32_t w = sc->info.width, h = sc->info.height;
            const uint32_t layers = sc->info.arraySize;
            // glGetTexImage returns the whole level with every array layer, so the buffer has room
            // for all of them and not just the one wanted.
            std::vector<uint8_t> all(static_cast<size_t>(w) * h * layers * 4);
            // Stays false if the context cannot be made current and the lambda does not run, which
            // gives the same error as a failed read.
            bool read = false;
            WithContext(s, [&] {
                const GLenum binding =
                    sc->target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_2D_ARRAY;
                GLint previous = 0, pack = 0, alignment = 4;
                glGetIntegerv(binding, &previous);
                glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
                glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
                const auto bindBuffer = Proc<BindBuffer>("glBindBuffer");
                // With a pixel pack buffer bound, GL would take the pointer below as an offset
                // into that buffer instead of writing to memory.
                if (bindBuffer && pack)
                    bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
                // The application may have set an alignment of 8, which pads rows of odd width: 3
                // pixels are 12 bytes but would take up 16, and the offsets below would be wrong.
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glBindTexture(sc->target, sc->images[view.image]);
                glGetTexImage(sc->target, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
                // The texture binding, alignment and pack buffer all go back to what the
                // application had, since it does not expect a read here.
                glBindTexture(sc->target, static_cast<GLuint>(previous));
                glPixelStorei(GL_PACK_ALIGNMENT, alignment);
                if (bindBuffer && pack)
                    bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack));
                read = glGetError() == GL_NO_ERROR;
            });
            if (!read) {
                error = "the eye's image could not be read (is the session's GL context usable?)";
            } else {
                // The view's rectangle, rows from the top (GL keeps them from the bottom).
                Image image;
                image.width = view.rect.extent.width;
                image.height = view.rect.extent.height;
                image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
                // Layers lie one after another, each w * h * 4 bytes, so this skips to the view's
                // own layer.
                const uint8_t* layer = all.data() + static_cast<size_t>(view.arrayIndex) * w * h * 4;
                for (int y = 0; y < image.height; ++y) {
                    // Turns the rectangle upside down. With offset.y 10 and height 4, output row 0
                    // comes from row 13 and output row 3 from row 10.
                    const size_t srcRow = view.rect.offset.y + (image.height - 1 - y);
                    std::memcpy(&image.rgba[static_cast<size_t>(y) * image.width * 4],
                                layer + (srcRow * w + view.rect.offset.x) * 4,
                                static_cast<size_t>(image.width) * 4);
                }
                // A write failure comes back through error, which the record line below reports.
                WritePng(path, image, error);
            }
        }
        // Written on success and failure alike; the error field appears only when there is one.
        in.record.Line("png", s.frame,
                       ", \"eye\": \"" + std::string(eye == 0 ? "left" : "right") + "\", \"path\": " +
                           Quoted(path) + (error.empty() ? std::string() : ", \"error\": " + Quoted(error)));
        if (!error.empty())
            std::fprintf(stderr, "keyhole test runtime: %s: %s\n", path.c_str(), error.c_str());
    }
}

KEYHOLE_XRRT_API(GetOpenGLGraphicsRequirementsKHR)
(XrInstance instance, XrSystemId system, XrGraphicsRequirementsOpenGLKHR* req) {
    std::lock_guard guard(Lock());
    Instance* in = GetInstance(instance);
    if (!in)
        return XR_ERROR_HANDLE_INVALID;
    // The runtime has a single system, with id 1.
    if (system != 1)
        return XR_ERROR_SYSTEM_INVALID;
    if (!req || req->type != XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR)
        return XR_ERROR_VALIDATION_FAILURE;
    req->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
    req->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
    // Set only after all the checks have passed, so a refused call does not count as a query.
    in->glRequirementsQueried = true;
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(EnumerateSwapchainFormats)
(XrSession session, uint32_t capacity, uint32_t* count, int64_t* formats) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!count)
        return XR_ERROR_VALIDATION_FAILURE;
    static const std::vector<int64_t> kNone;
    // A headless session has no GL context, so it is offered no formats; CreateSwapchain likewise
    // refuses every format there.
    return FillCount(capacity, count, formats, s->headless ? kNone : SwapchainFormats());
}

// Runs all checks before touching GL or writing to out, so a refused call leaves nothing behind.
KEYHOLE_XRRT_API(CreateSwapchain)(XrSession session, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
    std::lock_guard guard(Lock());
    Session* s = GetSession(session);
    if (!s)
        return XR_ERROR_HANDLE_INVALID;
    if (!info || !out || info->type != XR_TYPE_SWAPCHAIN_CREATE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (s->lost)
        return XR_ERROR_SESSION_LOST;
    // Unknown flag bits are an invalid call; protected content is a valid request that this
    // runtime does not support, hence the different code.
    if (info->createFlags &
        ~(XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT | XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT))
        return XR_ERROR_VALIDATION_FAILURE;
    if (info->createFlags & XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT)
        return XR_ERROR_FEATURE_UNSUPPORTED;
    if (s->headless)
        return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
    const auto& formats = SwapchainFormats();
    if (std::find(formats.begin(), formats.end(), info->format) == formats.end())
        return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
    if (info->sampleCount != 1 || info->faceCount != 1)
        return XR_ERROR_FEATURE_UNSUPPORTED;
    if (info->width == 0 || info->height == 0 || info->width > 2048 || info->height > 2048 ||
        info->arraySize == 0 || info->arraySize > 16 || info->mipCount == 0)
        return XR_ERROR_VALIDATION_FAILURE;
    // Counts halvings of the longer side down to 1: 2048 allows 12 levels, and 5 goes 5, 2, 1 and
    // allows 3.
    uint32_t maxMips = 1;
    for (uint32_t size = std::max(info->width, info->height); size > 1; size /= 2)
        ++maxMips;
    if (info->mipCount > maxMips)
        return XR_ERROR_VALIDATION_FAILURE;
    auto sc = std::make_unique<Swapchain>();
    // Must be set before the images are made, because CreateSwapchainImages finds the GL context
    // through it.
    sc->session = s;
    sc->info = *info;
    // The chain belongs to the caller and may be gone after this call, so the kept copy must not
    // point into it.
    sc->info.next = nullptr;
    // The swapchain is not registered yet, so on failure the unique_ptr frees it and the
    // application sees no handle.
    if (const XrResult r = CreateSwapchainImages(*sc); r != XR_SUCCESS)
        return r;
    *out = Adopt<XrSwapchain>(std::move(sc), s->swapchains);
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(DestroySwapchain)(XrSwapchain swapchain) {
    std::lock_guard guard(Lock());
    Swapchain* sc;
    if (const XrResult r = SessionOf(swapchain, sc); r != XR_SUCCESS)
        return r;
    // There is no test for a lost session, so an application can still clean up after a loss.
    ForgetSwapchain(*sc);
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(EnumerateSwapchainImages)
(XrSwapchain swapchain, uint32_t capacity, uint32_t* count, XrSwapchainImageBaseHeader* images) {
    std::lock_guard guard(Lock());
    Swapchain* sc;
    if (const XrResult r = SessionOf(swapchain, sc); r != XR_SUCCESS)
        return r;
    auto* gl = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images);
    bool fill;
    // When fill is false there is nothing to write, either because only the count was asked for or
    // because the call failed; r tells which.
    if (const XrResult r =
            TwoCall(capacity, count, gl, sc->images.size(), XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR, fill);
        !fill)
        return r;
    for (size_t i = 0; i < sc->images.size(); ++i)
        gl[i].image = sc->images[i];
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(AcquireSwapchainImage)
(XrSwapchain swapchain, const XrSwapchainImageAcquireInfo* info, uint32_t* index) {
    std::lock_guard guard(Lock());
    Swapchain* sc;
    if (const XrResult r = SessionOf(swapchain, sc); r != XR_SUCCESS)
        return r;
    if ((info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO) || !index)
        return XR_ERROR_VALIDATION_FAILURE;
    if (sc->session->lost)
        return XR_ERROR_SESSION_LOST;
    const bool isStatic = sc->info.createFlags & XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT;
    // Images may be acquired ahead until all three are out. A static swapchain allows no further
    // acquire once an image has been released.
    if (sc->acquired.size() >= sc->images.size() || (isStatic && sc->lastReleased >= 0))
        return XR_ERROR_CALL_ORDER_INVALID;
    *index = sc->next;
    sc->acquired.push_back(sc->next);
    // Images are handed out in turn: 0, 1, 2, then 0 again.
    sc->next = (sc->next + 1) % static_cast<uint32_t>(sc->images.size());
    return XR_SUCCESS;
}

// Returns at once whatever the timeout, as it only records that the wait took place. The single
// flag stands for the oldest acquired image, so a second wait before the release is out of order.
KEYHOLE_XRRT_API(WaitSwapchainImage)(XrSwapchain swapchain, const XrSwapchainImageWaitInfo* info) {
    std::lock_guard guard(Lock());
    Swapchain* sc;
    if (const XrResult r = SessionOf(swapchain, sc); r != XR_SUCCESS)
        return r;
    if (!info || info->type != XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (sc->session->lost)
        return XR_ERROR_SESSION_LOST;
    if (sc->acquired.empty() || sc->waited)
        return XR_ERROR_CALL_ORDER_INVALID;
    sc->waited = true;
    return XR_SUCCESS;
}

KEYHOLE_XRRT_API(ReleaseSwapchainImage)(XrSwapchain swapchain, const XrSwapchainImageReleaseInfo* info) {
    std::lock_guard guard(Lock());
    Swapchain* sc;
    if (const XrResult r = SessionOf(swapchain, sc); r != XR_SUCCESS)
        return r;
    if (info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO)
        return XR_ERROR_VALIDATION_FAILURE;
    if (sc->session->lost)
        return XR_ERROR_SESSION_LOST;
    if (sc->acquired.empty() || !sc->waited)
        return XR_ERROR_CALL_ORDER_INVALID;
    // Releases in the order of acquiring. With 0 and 1 acquired and one wait done, this releases
    // 0; clearing waited then means that 1 needs its own wait first.
    sc->lastReleased = sc->acquired.front();
    sc->acquired.pop_front();
    sc->waited = false;
    return XR_SUCCESS;
}

}  // namespace keyhole::xrrt

#pragma once
// The room drawn into a headset: the simulator's scene view rendered once per eye into the
// runtime's swapchain images, with each eye's own (asymmetric) field of view and a depth
// buffer of its own, submitted as one projection layer. OpenGL through XR_KHR_opengl_enable
// on Xlib/GLX: a hidden SDL window supplies the display and the GL context.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "headset/HeadsetRun.h"

namespace keyhole {

class StereoView : public HeadsetView {
public:
    StereoView();
    ~StereoView() override;
    StereoView(const StereoView&) = delete;
    StereoView& operator=(const StereoView&) = delete;

    bool Prepare(HeadsetSession& session, const void*& binding, std::string& error) override;
    bool Start(HeadsetSession& session, std::string& error) override;
    bool Draw(Engine& engine, HeadsetSession& session, const HeadsetFrame& frame,
              const std::function<void(Vec3&, Quat&)>& toWorld,
              std::vector<const XrCompositionLayerBaseHeader*>& layers, std::string& error) override;
    void Stop() override;

    /// The eyes' image size in pixels (the runtime's recommendation).
    int EyeWidth(int eye) const;
    int EyeHeight(int eye) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace keyhole

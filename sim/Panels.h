#pragma once
// The simulator's Dear ImGui panels: hierarchy, inspector (every described field, edited
// through the field adapter), log with a level filter, trace, time controls and frame time.
#include <deque>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "sim/SceneView.h"

namespace keyhole {

class SimSession;

/// Frame timings the panels show, in milliseconds.
struct FrameTimes {
    double logicMs = 0.0;
    double drawMs = 0.0;
    double frameMs = 0.0;
    int logicFrames = 0;
};

class SimPanels : public LogSink {
public:
    /// Listens to the engine's log from now on; `session` gets the time controls.
    SimPanels(Engine& engine, SimSession* session);
    ~SimPanels() override;
    SimPanels(const SimPanels&) = delete;
    SimPanels& operator=(const SimPanels&) = delete;

    void Write(const LogLine& line) override;
    /// Draws every panel for this ImGui frame.
    void Draw(const FrameTimes& times, const ViewStats& stats, const std::string& controlsHelp);
    /// Shows `object` in the inspector.
    void Select(SceneObject* object) { selected_ = Ref<SceneObject>(object); }
    /// The object the inspector shows, or nullptr.
    SceneObject* Selected() const { return selected_.TryGet(); }
    /// A single-frame step was asked for (and is consumed by this call).
    bool TakeStepRequest();

private:
    void Hierarchy(SceneObject& object);
    void Inspector();
    void LogPanel();
    void TracePanel();
    void TimePanel(const FrameTimes& times, const ViewStats& stats, const std::string& controlsHelp);

    Engine& engine_;
    SimSession* session_;
    Ref<SceneObject> selected_;
    /// The last refusal of the inspector ("cannot remove RigidBody from 'Crate': …").
    std::string notice_;
    std::deque<LogLine> lines_;
    bool showInfo_ = true, showWarning_ = true, showError_ = true;
    char traceFilter_[64] = {};
    bool stepRequested_ = false;
    std::deque<float> frameHistory_;
};

}  // namespace keyhole

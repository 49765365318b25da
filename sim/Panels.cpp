/*
 * Draws the simulator's windows from the engine's current state and applies edits to the live
 * scene at once. Draw goes through them in a fixed order, with the hierarchy first, so that an
 * object clicked there is in the inspector in the same frame. Log lines arrive separately, through
 * the sink registered in the constructor, and wait in a bounded queue for the log window. Pause
 * and speed are set directly on the session, while a single step is left as a request that
 * TakeStepRequest hands over.
 */
#include "sim/Panels.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EditTimeSteps.h"
#include "engine/Reflection.h"
#include "sim/FieldAdapter.h"
#include "sim/PanelWidgets.h"
#include "sim/SimSession.h"

namespace keyhole {

namespace {

constexpr size_t kKeptLines = 2000;
// At 60 drawn frames a second this plots the last two seconds.
constexpr size_t kFrameHistory = 120;

void Place(float x, float y, float w, float h) {
    PlacePanel(x, y, w, h, 0.82f);
}

ImVec4 LevelColor(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return ImVec4(1.0f, 0.45f, 0.4f, 1.0f);
        case LogLevel::Warning:
            return ImVec4(1.0f, 0.85f, 0.35f, 1.0f);
        default:
            return ImVec4(0.9f, 0.9f, 0.9f, 1.0f);
    }
}

// One field's editor; returns after writing an edit back through the adapter.
void FieldEditor(Component& c, const FieldInfo& f) {
    // Read afresh in each frame, so changes made by the scene itself show up, and written back
    // only when the widget reports a change.
    FieldValue v = ReadFieldValue(c, f);
    // Text areas all use the label "##text" inside, so without the field's name on the ID stack
    // two of them in one component would clash.
    ImGui::PushID(f.name.c_str());
    const char* label = f.name.c_str();
    // Only the widget's changed flag is used, not done: a drag writes in each frame that moves the
    // value, and the scene follows it live.
    bool changed = false;
    if (!v.editable)
        ImGui::BeginDisabled();
    if (v.view == FieldView::Text)
        ImGui::LabelText(label, "%s", v.text.c_str());
    else
        changed = ValueWidget(f, v).changed;
    if (!v.editable)
        ImGui::EndDisabled();
    // A disabled item normally doesn't count as hovered; the flag lets read-only fields show their
    // tooltip too.
    if (!f.tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", f.tooltip.c_str());
    // An edit runs the component's edit-time step, as an authoring tool does.
    if (changed && WriteFieldValue(c, f, v) && HasEditStep(c))
        RunEditStep(c);
    ImGui::PopID();
}

}  // namespace

// The session may be null; the time window then leaves out pause, step and speed.
SimPanels::SimPanels(Engine& engine, SimSession* session) : engine_(engine), session_(session) {
    // The log is given this object's address, so the panels must stay where they are and be
    // destroyed before the engine, whose log the destructor still uses.
    engine_.log.AddSink(this);
}

SimPanels::~SimPanels() {
    engine_.log.RemoveSink(this);
}

void SimPanels::Write(const LogLine& line) {
    lines_.push_back(line);
    // The oldest line makes room: the 2001st pushes out the first.
    if (lines_.size() > kKeptLines)
        lines_.pop_front();
}

// Reading the request clears it, so one click gives one step, and several clicks before the next
// call count as one.
bool SimPanels::TakeStepRequest() {
    const bool r = stepRequested_;
    stepRequested_ = false;
    return r;
}

void SimPanels::Hierarchy(SceneObject& object) {
    const auto& children = object.GetTransform().Children();
    const bool open = ObjectTreeNode(engine_, object, selected_.TryGet() == &object);
    // The test refers to the last item drawn, so it has to come before the children are. A click
    // on the arrow only folds or unfolds the node and leaves the selection alone.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
        selected_ = Ref<SceneObject>(&object);
    if (open) {
        for (Transform* child : children)
            Hierarchy(child->Owner());
        ImGui::TreePop();
    }
}

void SimPanels::Inspector() {
    Place(0.005f, 0.47f, 0.21f, 0.52f);
    ImGui::Begin("Inspector");
    SceneObject* o = selected_.TryGet();
    // ImGui needs an End for each Begin, so this early way out closes the window as well.
    if (!o) {
        ImGui::TextDisabled("Select an object in the hierarchy.");
        ImGui::End();
        return;
    }
    // This is the object's own flag, so it can be ticked while the hierarchy shows the object grey
    // because of a parent.
    bool active = o->ActiveSelf();
    if (ImGui::Checkbox(o->Name().c_str(), &active))
        o->SetActive(active);
    ImGui::TextDisabled("tag %s, layer %d", o->Tag().c_str(), o->Layer());
    Transform& t = o->GetTransform();
    // Position, rotation and scale are edited as copies and go through the setters only when the
    // widget changes them.
    Vec3 p = t.LocalPosition();
    if (ImGui::DragFloat3("position", &p.x, 0.01f))
        t.SetLocalPosition(p);
    Vec3 e = t.LocalEulerAngles();
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f))
        t.SetLocalEulerAngles(e);
    Vec3 s = t.LocalScale();
    if (ImGui::DragFloat3("scale", &s.x, 0.01f))
        t.SetLocalScale(s);
    const TypeRegistry* registry = engine_.Registry();
    for (const auto& c : o->Components()) {
        // Without a registry, or for a type it doesn't know, only the header is drawn, with no
        // fields or buttons.
        const TypeInfo* type = registry ? registry->TypeOf(*c) : nullptr;
        // Two components of one type have the same header text; the address keeps their open state
        // and widgets apart.
        ImGui::PushID(c.get());
        if (ImGui::CollapsingHeader(c->TypeName(), ImGuiTreeNodeFlags_DefaultOpen) && type) {
            std::string group;
            for (const FieldInfo& f : type->fields) {
                // A heading appears when the group differs from the previous field's. Groups "",
                // "A", "A", "B" give one heading before the second field and one before the
                // fourth, so the fields of a group must be adjacent or its heading repeats.
                if (f.group != group) {
                    group = f.group;
                    if (!group.empty()) {
                        ImGui::Separator();
                        ImGui::TextDisabled("%s", group.c_str());
                    }
                }
                FieldEditor(*c, f);
            }
            if (ImGui::SmallButton("Reset"))
                Reset(*c);
            ImGui::SameLine();
            if (ImGui::SmallButton("Remove")) {
                std::string why;
                if (CanRemove(*c, &why)) {
                    engine_.GetScene().Destroy(*c);
                    notice_.clear();
                } else {
                    // The click lasts one frame, so the reason is kept and shown below the
                    // components until a later removal succeeds.
                    notice_ = why;
                }
            }
        }
        ImGui::PopID();
    }
    if (!notice_.empty())
        ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.3f, 1.0f), "%s", notice_.c_str());
    ImGui::End();
}

void SimPanels::LogPanel() {
    Place(0.22f, 0.76f, 0.52f, 0.23f);
    ImGui::Begin("Log");
    ImGui::Checkbox("info", &showInfo_);
    ImGui::SameLine();
    ImGui::Checkbox("warnings", &showWarning_);
    ImGui::SameLine();
    ImGui::Checkbox("errors", &showError_);
    ImGui::SameLine();
    if (ImGui::Button("clear"))
        lines_.clear();
    ImGui::BeginChild("lines");
    for (const LogLine& l : lines_) {
        // Levels are filtered when drawn, not when stored, so ticking a box again brings back
        // earlier lines that are still queued.
        const bool shown = (l.level == LogLevel::Info && showInfo_) ||
                           (l.level == LogLevel::Warning && showWarning_) ||
                           (l.level == LogLevel::Error && showError_);
        if (!shown)
            continue;
        ImGui::PushStyleColor(ImGuiCol_Text, LevelColor(l.level));
        ImGui::TextUnformatted(FormatLogLine(l).c_str());
        ImGui::PopStyleColor();
    }
    // Follows new lines only if the view is already at the end; someone who has scrolled up to
    // read stays there.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY())
        ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void SimPanels::TracePanel() {
    Place(0.745f, 0.37f, 0.25f, 0.62f);
    ImGui::Begin("Trace");
    ImGui::InputText("filter", traceFilter_, sizeof traceFilter_);
    ImGui::BeginChild("entries");
    const auto& entries = engine_.trace.Entries();
    // The newest few hundred entries that pass the filter.
    std::vector<const TraceEntry*> shown;
    // Goes backwards to stop at 400 matches, then prints them in reverse so the newest is at the
    // bottom. Of 1000 entries without a filter, 999 down to 600 are collected and shown as 600 to
    // 999. Reading at i - 1 keeps the unsigned index from wrapping, and an empty trace skips the
    // loop.
    for (size_t i = entries.size(); i > 0 && shown.size() < 400; --i) {
        const TraceEntry& e = entries[i - 1];
        // The filter is matched, case included, against the text as displayed. When it is empty,
        // the test skips that formatting.
        if (traceFilter_[0] && Trace::Format(e).find(traceFilter_) == std::string::npos)
            continue;
        shown.push_back(&e);
    }
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        ImGui::TextUnformatted(Trace::Format(**it).c_str());
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY())
        ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void SimPanels::TimePanel(const FrameTimes& times, const ViewStats& stats, const std::string& controlsHelp) {
    Place(0.745f, 0.01f, 0.25f, 0.35f);
    ImGui::Begin("Time");
    if (session_) {
        ImGui::Checkbox("pause", &session_->paused);
        ImGui::SameLine();
        // A step makes sense only while paused. EndDisabled is called either way, since
        // BeginDisabled opens a scope even when given false.
        ImGui::BeginDisabled(!session_->paused);
        if (ImGui::Button("step one frame"))
            stepRequested_ = true;
        ImGui::EndDisabled();
        float speed = static_cast<float>(session_->speed);
        if (ImGui::SliderFloat("speed", &speed, 0.1f, 4.0f, "%.2fx"))
            session_->speed = speed;
        ImGui::Text("logic at %.0f frames/s, %d this frame", session_->FrameRate(), times.logicFrames);
    }
    ImGui::Text("frame %lld, t = %.3f s", static_cast<long long>(engine_.time.frameCount), engine_.time.time);
    // One sample is added per call, so the graph moves with drawn frames, not with logic frames.
    frameHistory_.push_back(static_cast<float>(times.frameMs));
    if (frameHistory_.size() > kFrameHistory)
        frameHistory_.pop_front();
    // PlotLines wants one contiguous array, which a queue that drops from its front doesn't
    // promise, hence the copy. The scale is fixed at 0 to 50 ms so that the curve's height can be
    // compared over time.
    std::vector<float> history(frameHistory_.begin(), frameHistory_.end());
    ImGui::PlotLines("frame ms", history.data(), static_cast<int>(history.size()), 0, nullptr, 0.0f, 50.0f,
                     ImVec2(0, 40));
    ImGui::Text("frame %.2f ms: logic %.2f ms, drawing %.2f ms", times.frameMs, times.logicMs, times.drawMs);
    ImGui::Text("%d shapes (%d transparent), %d lights, %d labels", stats.shapes, stats.transparent,
                stats.lights, stats.labels);
    if (!controlsHelp.empty()) {
        ImGui::Separator();
        ImGui::TextUnformatted(controlsHelp.c_str());
    }
    ImGui::End();
}

void SimPanels::Draw(const FrameTimes& times, const ViewStats& stats, const std::string& controlsHelp) {
    Place(0.005f, 0.01f, 0.21f, 0.45f);
    ImGui::Begin("Hierarchy");
    for (SceneObject* root : engine_.GetScene().RootObjects())
        Hierarchy(*root);
    ImGui::End();
    Inspector();
    LogPanel();
    TracePanel();
    TimePanel(times, stats, controlsHelp);
}

}  // namespace keyhole

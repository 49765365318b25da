/*
 * Keeps the edited room in step with the editing session's text. The view is a second engine built
 * from that text and replaced after a command, so a preview made in it lasts only until the next
 * rebuild. A commit reads the previewed values out of the view, hands them to the session as a
 * command and passes the result to Apply. A play runs in a third engine built from the same text,
 * and View returns that one while it lasts.
 */
#include "sim/EditorDocument.h"

#include <cmath>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/TextEscape.h"
#include "engine/Transform.h"
#include "engine/TypeRegistry.h"
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"
#include "playthrough/SceneQuery.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneWriter.h"
#include "sim/SimSession.h"

namespace keyhole {

namespace {

// The seed of the view and of a play from the editor, as `keyhole sim` starts.
constexpr uint64_t kSeed = 1;

// Angles as a file is given them: a ten-thousandth of a degree is finer than any placing
// needs, and it keeps a snapped turn of 45 degrees from being written as 44.999996.
Vec3 WrittenAngles(const Vec3& degrees) {
    // Rounds first and wraps after: 359.99997 becomes 360 in the rounding and is then written as
    // 0, which a wrap made before the rounding would miss.
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        float a = std::round(degrees[i] * 1e4f) / 1e4f;
        if (a >= 360.0f || a == 0.0f)
            a = 0.0f;  // also turns -0 into 0
        out[i] = a;
    }
    return out;
}

}  // namespace

std::unique_ptr<EditorDocument> EditorDocument::Open(const std::filesystem::path& file,
                                                     std::vector<std::string>& problems) {
    std::unique_ptr<EditorDocument> doc(new EditorDocument());
    doc->file_ = file;
    doc->sessionEngine_ = CreatePlayEngine(FolderOf(file), kSeed, problems);
    if (!doc->sessionEngine_)
        return nullptr;
    std::vector<SceneProblem> found;
    doc->session_ = EditSession::Open(*doc->sessionEngine_, file, found);
    if (!doc->session_) {
        for (const SceneProblem& p : found)
            problems.push_back(FormatProblem(p));
        AddProjectNote(FolderOf(file), problems);
        return nullptr;
    }
    doc->view_ = doc->BuildView(problems);
    if (!doc->view_)
        return nullptr;
    return doc;
}

// The session goes while the engine it was opened on still stands; sessionEngine_ is left to the
// member destruction that follows. The destructor is defined here because deleting play_ needs
// SimSession complete, and the header only declares it.
EditorDocument::~EditorDocument() {
    play_.reset();
    view_.reset();
    session_.reset();
}

std::unique_ptr<Engine> EditorDocument::BuildView(std::vector<std::string>& problems) const {
    std::unique_ptr<Engine> engine = CreatePlayEngine(FolderOf(file_), kSeed, problems);
    if (!engine)
        return nullptr;
    SceneBuild build = BuildScene(*engine, session_->Text(), file_.string());
    if (!build.Ok()) {
        for (const SceneProblem& p : build.problems)
            problems.push_back(FormatProblem(p));
        return nullptr;
    }
    InstallScene(*engine, build);
    return engine;
}

void EditorDocument::RebuildView() {
    std::vector<std::string> problems;
    // The session refuses a text that does not load, so this fails only for what the
    // session's engine and a fresh one read differently; the old view is kept then.
    if (std::unique_ptr<Engine> fresh = BuildView(problems))
        view_ = std::move(fresh);
    else if (!problems.empty())
        notice_ = problems.front();
}

Engine& EditorDocument::View() {
    return play_ ? play_->GetEngine() : *view_;
}

std::string EditorDocument::Title() const {
    return file_.filename().string() + (session_->Dirty() ? " *" : "");
}

bool EditorDocument::Apply(const EditResult& result) {
    if (!result) {
        notice_ = result.error;
        RebuildView();  // undo what a preview changed in the view
        // Set again, since a failed rebuild puts its own problem in the notice and would hide why
        // the command was refused.
        notice_ = result.error;
        return false;
    }
    notice_.clear();
    for (const std::string& w : result.warnings)
        notice_ += (notice_.empty() ? "" : "\n") + w;
    RebuildView();
    return true;
}

bool EditorDocument::Undo() {
    if (!session_->Undo())
        return false;
    notice_.clear();
    RebuildView();
    return true;
}

bool EditorDocument::Redo() {
    if (!session_->Redo())
        return false;
    notice_.clear();
    RebuildView();
    return true;
}

bool EditorDocument::Save() {
    const std::string why = session_->Save();
    if (!why.empty()) {
        notice_ = "not saved: " + why;
        return false;
    }
    notice_.clear();
    return true;
}

SceneObject* EditorDocument::SelectedInView() {
    if (selected_.empty())
        return nullptr;
    // Looked up by path on each call, as a pointer would not survive a rebuild; during a play it
    // finds the played room's object.
    return FindByPath(View().GetScene(), selected_);
}

Component* EditorDocument::ViewComponent(const std::string& path, const ComponentRef& ref) {
    SceneObject* o = FindByPath(View().GetScene(), path);
    if (!o)
        return nullptr;
    for (const auto& c : o->Components()) {
        if (c->TypeName() == ref.type && RefOf(*c).index == ref.index)
            return c.get();
    }
    return nullptr;
}

std::string EditorDocument::PathOf(const SceneObject& object) {
    return keyhole::PathOf(object);
}

// Counts the components before this one that the registry accepts as its type, so of two
// components of one type the first gets 0 and the second 1. ViewComponent compares with this same
// count. Without a registry the index stays 0.
ComponentRef EditorDocument::RefOf(const Component& component) {
    const TypeRegistry* registry = component.Owner().GetScene().GetEngine().Registry();
    size_t index = 0;
    for (const auto& c : component.Owner().Components()) {
        if (c.get() == &component)
            break;
        if (registry && registry->IsA(c->TypeName(), component.TypeName()))
            ++index;
    }
    return ComponentRef(component.TypeName(), index);
}

bool EditorDocument::CommitField(Component& component, const FieldInfo& field) {
    Engine& engine = View();
    const TypeRegistry* registry = engine.Registry();
    SceneWriter writer(engine.GetScene(), GetSceneFileState(engine).scene, *registry);
    // The value is taken out of the view before the command runs; once Apply has rebuilt the view,
    // `component` may no longer exist.
    const nlohmann::ordered_json value = writer.Field(component, field);
    return Apply(session_->SetField(PathOf(component.Owner()), RefOf(component), field.name, value));
}

bool EditorDocument::CommitFieldText(Component& component, const FieldInfo& field, const std::string& json) {
    // With exceptions off, bad JSON comes back as a discarded value: red without quotes is refused
    // here, while "red" goes on to the session.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(json, nullptr, false);
    if (value.is_discarded()) {
        RebuildView();
        notice_ =
            "'" + field.name + "' must be written as the scene file writes it (JSON): " + EscapeText(json);
        return false;
    }
    return Apply(session_->SetField(PathOf(component.Owner()), RefOf(component), field.name, value));
}

bool EditorDocument::CommitTransform(SceneObject& object) {
    // Every command rebuilds the view and the session's scene: both are read before the first.
    const std::string path = PathOf(object);
    const Transform& t = object.GetTransform();
    const Vec3 position = t.LocalPosition();
    const Vec3 euler = WrittenAngles(t.LocalEulerAngles());
    const Vec3 scale = t.LocalScale();
    SceneObject* saved = session_->Find(path);
    if (!saved)
        return Apply(session_->SetPosition(path, position));
    const Transform& s = saved->GetTransform();
    // For the rotation, the absolute dot product takes q and -q as the same turn, and its limit
    // lets differences under roughly 0.05 degrees count as none.
    const bool moved = s.LocalPosition() != position;
    // Compared as rotations: the same rotation may read back as other angles.
    const bool turned = std::abs(glm::dot(s.LocalRotation(), EulerToQuat(euler))) < 1.0f - 1e-7f;
    const bool scaled = s.LocalScale() != scale;
    if (!moved && !turned && !scaled) {
        // No command is sent, so there is nothing to undo; the rebuild drops what the preview left
        // in the view.
        RebuildView();
        return true;
    }
    // Up to three separate commands. A refusal ends the chain but leaves the earlier ones done,
    // and only the copied values are used, since `object` may be gone after the first Apply.
    if (moved && !Apply(session_->SetPosition(path, position)))
        return false;
    if (turned && !Apply(session_->SetRotation(path, euler)))
        return false;
    return !scaled || Apply(session_->SetScale(path, scale));
}

bool EditorDocument::RequestLeave() {
    if (!session_->Dirty())
        return true;
    asking_ = true;
    return false;
}

bool EditorDocument::Answer(LeaveAnswer answer) {
    switch (answer) {
        case LeaveAnswer::Save:
            if (!Save())
                return false;
            asking_ = false;
            return true;
        case LeaveAnswer::Discard:
            asking_ = false;
            return true;
        case LeaveAnswer::Cancel:
            asking_ = false;
            return false;
    }
    return false;
}

bool EditorDocument::StartPlay() {
    if (play_)
        return true;
    std::vector<std::string> problems;
    // A fresh engine from the session's text: the play starts with the unsaved edits and view_
    // stays untouched, which is why StopPlay needs no rebuild.
    std::unique_ptr<Engine> engine = BuildView(problems);
    if (!engine) {
        notice_ = problems.empty() ? "the room cannot be built" : problems.front();
        return false;
    }
    play_ = std::make_unique<SimSession>(std::move(engine), SceneNameOf(file_.string()), kSeed);
    play_->TakeControls();
    return true;
}

void EditorDocument::StopPlay() {
    play_.reset();
}

}  // namespace keyhole

/*
 * Edits a scene file by patching its text: a command finds the object's entry in the current
 * Document, makes a new text and hands it to Commit. Commit first builds a scene from that text
 * and takes it over only when it loads, so a refused command leaves the session as it was. Undo
 * and Redo replay stored text changes and rebuild the Document. Entries, nodes and components
 * point into the Document and go with it, so a command must read what it needs from them before it
 * calls Commit.
 */
#include "editor/EditSession.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "editor/CopyReferences.h"
#include "editor/EditDocument.h"
#include "editor/SceneText.h"
#include "engine/ClosestName.h"
#include "engine/EditTimeSteps.h"
#include "engine/Engine.h"
#include "engine/FileRead.h"
#include "engine/FileReplace.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/TextEscape.h"
#include "scenefile/InstanceOverrides.h"
#include "scenefile/SceneBuilder.h"
#include "scenefile/SceneFix.h"
#include "scenefile/SceneWriter.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;
namespace st = scenetext;
using editing::BuildDocument;
using editing::Document;
using editing::Entry;

namespace {

// The shortest text of a float that reads back as it, as a JSON number.
ojson Number(float v) {
    // 0.1f gives the text "0.1"; converted through double it would be written 0.10000000149011612.
    // 32 characters hold the shortest form of any float.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return ojson::parse(std::string(buffer, end));
}

ojson Vector(const Vec3& v) {
    return ojson::array({Number(v.x), Number(v.y), Number(v.z)});
}

// Names come from the file: their control characters are escaped before they reach a terminal.
std::string Quoted(const std::string& s) {
    return "'" + EscapeText(s) + "'";
}

// Most steps the history keeps; the oldest go first.
constexpr size_t kMaxUndoSteps = 256;

// Whether a listener's operation takes an object, from the scene as built (for the
// components written in the file; an instance's are not known).
st::TakesObject ListenerArguments(const std::vector<Entry>& entries) {
    // The lambda keeps a reference to `entries`, so it must be used before the document is
    // replaced. It finds the component by the address of its JSON node, then takes the built
    // component at the same place in the object's list, which relies on the two lists running in
    // the same order. An empty answer leaves the decision to RepointCopy's search by operation
    // name.
    return
        [&entries](const JsonNode& component, const std::string& event, size_t index) -> std::optional<bool> {
            for (const Entry& e : entries) {
                const JsonNode* list = e.node && !e.instance ? e.node->Find("components") : nullptr;
                if (!list || !list->IsArray())
                    continue;
                for (size_t i = 0; i < list->items.size() && i < e.object->Components().size(); ++i) {
                    if (&list->items[i] != &component)
                        continue;
                    Component& c = *e.object->Components()[i];
                    const TypeInfo* info = c.GetEngine().Registry()->TypeOf(c);
                    const FieldInfo* f = info ? info->FindField(event) : nullptr;
                    if (!f || f->kind != FieldKind::Event)
                        return std::nullopt;
                    const auto& listeners =
                        static_cast<const SceneEventBase*>(f->address(&c))->PersistentListeners();
                    if (index >= listeners.size() || !listeners[index].operation)
                        return std::nullopt;
                    return listeners[index].operation->arg == ValueKind::Object;
                }
            }
            return std::nullopt;
        };
}

std::string RangeNumber(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

// The document is held by pointer so that Commit can build the next one beside it and swap only on
// success. `stamp` records the file state this session's text came from and is handed to the
// replacer in Save.
struct EditSession::Impl {
    Engine& engine;
    std::unique_ptr<Document> doc;
    /// The file as it was read or last saved.
    FileStamp stamp;

    const Entry* EntryOf(const SceneObject* o) const {
        for (const Entry& e : doc->entries) {
            if (e.object == o)
                return &e;
        }
        return nullptr;
    }
};

// A text that does not build still makes a session, with Problems() filled; Open checks that and
// drops it. The edit-time steps are tried once on the text as opened: if they would change nothing
// the session is settled, and Commit then runs them after each command.
EditSession::EditSession(Engine& engine, std::filesystem::path path, std::string text, const FileStamp& stamp)
    : impl_(new Impl{engine, nullptr, stamp}),
      path_(std::move(path)),
      text_(std::move(text)),
      savedText_(text_) {
    impl_->doc = BuildDocument(engine, text_, path_.string());
    if (impl_->doc->build.Ok()) {
        const AuthoringReport steps = RunAuthoringSteps(engine, text_, path_.string());
        settled_ = steps.loaded && !steps.changed;
    }
}

EditSession::~EditSession() = default;

// The text and the stamp come from one read, so the stamp describes the bytes being edited.
// `problems` is filled whenever null is returned.
std::unique_ptr<EditSession> EditSession::Open(Engine& engine, const std::filesystem::path& path,
                                               std::vector<SceneProblem>& problems) {
    FileReadResult read = ReadFileBounded(path, {.maxBytes = kMaxSceneFileBytes});
    if (!read.Ok()) {
        problems.push_back({path.string(), 0, 0, "", "cannot read the file: " + read.problem});
        return nullptr;
    }
    auto session = std::make_unique<EditSession>(engine, path, std::move(read.text), read.stamp);
    if (!session->Problems().empty()) {
        problems = session->Problems();
        return nullptr;
    }
    return session;
}

Engine& EditSession::SessionEngine() const {
    return impl_->engine;
}

const std::vector<SceneProblem>& EditSession::Problems() const {
    return impl_->doc->build.problems;
}

Scene& EditSession::CurrentScene() {
    return *impl_->doc->build.scene;
}

// Goes down one path segment at a time, comparing names at that level: "Room/Chest" looks for Room
// among the roots, then for Chest among its children. A name that two siblings share is refused
// rather than resolved to the first, since a command could then change the wrong object. The
// message names the path up to the segment that failed.
SceneObject* EditSession::Find(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> SceneObject* {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    if (!impl_->doc->build.scene)
        return fail("the scene does not load");
    std::vector<SceneObject*> level;
    for (const auto& o : impl_->doc->build.scene->Objects()) {
        if (o && !o->Parent() && !o->IsTemplate())
            level.push_back(o.get());
    }
    SceneObject* found = nullptr;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? slash : slash - start);
        found = nullptr;
        for (SceneObject* o : level) {
            if (o->Name() != name)
                continue;
            if (found)
                return fail("more than one object is at " + Quoted(path.substr(0, slash)));
            found = o;
        }
        if (!found)
            return fail("no object is at " + Quoted(path.substr(0, slash)));
        if (slash == std::string::npos)
            return found;
        level.clear();
        for (Transform* c : found->GetTransform().Children())
            level.push_back(&c->Owner());
        start = slash + 1;
    }
}

// No member of the session changes until the new text has built, and in a settled session until it
// has built again after the edit-time steps. A refusal returns all the problems of the build that
// failed.
EditResult EditSession::Commit(std::string text) {
    auto refuse = [](const std::vector<SceneProblem>& problems) {
        std::string why = "the scene would not load:";
        for (const SceneProblem& p : problems)
            why += "\n  " + FormatProblem(p);
        return EditResult{false, why, {}};
    };
    std::unique_ptr<Document> doc = BuildDocument(impl_->engine, text, path_.string());
    if (!doc->build.Ok())
        return refuse(doc->build.problems);
    EditResult result{true, "", {}};
    // The edit-time steps run after every change, as they run after an edit in the
    // inspector; what they change goes into the text the way check --fix writes it. A file
    // that was not settled when opened is left to check --fix, so that a command changes
    // only what it is about.
    if (settled_) {
        doc.reset();
        // Only a load with changes replaces the text; the warnings of the steps travel back in the
        // result, so the caller learns what was changed besides its own edit.
        AuthoringReport steps = RunAuthoringSteps(impl_->engine, text, path_.string());
        if (steps.loaded && steps.changed) {
            text = std::move(steps.fixedText);
            for (const SceneProblem& p : steps.warnings)
                result.warnings.push_back(p.message);
        }
        doc = BuildDocument(impl_->engine, text, path_.string());
        if (!doc->build.Ok())
            return refuse(doc->build.problems);
    }
    // A command that leaves the text as it was (a value set to itself) is no step to undo.
    if (text == text_)
        return result;
    impl_->doc = std::move(doc);
    // The change is what lies between the part both texts begin with and the part both end with.
    const size_t shorter = std::min(text_.size(), text.size());
    size_t head = 0;
    while (head < shorter && text_[head] == text[head])
        ++head;
    // The limit keeps the tail from overlapping the head: from "aa" to "aaa" the head is 2, which
    // leaves no tail, and the step stores "" before and "a" after at offset 2.
    size_t tail = 0;
    while (tail < shorter - head && text_[text_.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    undo_.push_back(
        {head, text_.substr(head, text_.size() - head - tail), text.substr(head, text.size() - head - tail)});
    if (undo_.size() > kMaxUndoSteps)
        undo_.erase(undo_.begin());
    // A new edit makes the undone steps unusable: their offsets count in a text that is no longer
    // there.
    redo_.clear();
    text_ = std::move(text);
    ++changes_;
    return result;
}

namespace {

// The entry of an object that may be edited in this file, or null with the reason.
const Entry* Editable(EditSession& s, const std::vector<Entry>& entries, const std::string& path,
                      std::string& error, bool instanceRootOk) {
    SceneObject* o = s.Find(path, &error);
    if (!o)
        return nullptr;
    for (const Entry& e : entries) {
        if (e.object != o)
            continue;
        // Three cases of entry: without a node the object exists only through an instance; with a
        // node and `instance` it is the instance itself, allowed only when the command moves,
        // copies or deletes it whole (`instanceRootOk`); else it is written here in full.
        if (!e.node) {
            error =
                Quoted(path) + " is part of an instance of " + Quoted(e.instanceFile) +
                (e.overrides ? ": an instance changes and adds to what it copies, it cannot move, copy or "
                               "delete it; do that in " +
                                   Quoted(e.instanceFile)
                             : ", which no longer has what this instance copies from it; edit " +
                                   Quoted(e.instanceFile));
            return nullptr;
        }
        if (e.instance && !instanceRootOk) {
            error = Quoted(path) + " instances " + Quoted(e.instanceFile) +
                    "; its components and children come from that file: edit it there";
            return nullptr;
        }
        return &e;
    }
    error = Quoted(path) + " is not written in this file";
    return nullptr;
}

EditResult Refused(std::string why) {
    return {false, std::move(why), {}};
}

// ---- objects an instance copies, changed by overrides at the instance ------------------

// Whether the entry's object is changed by an override at an instance: an object an
// instance copies, or the instance itself for what its file gives (components, children).
bool ByOverride(const Entry& e) {
    // An instance root counts here although it has a node: its components and children go through
    // its override, while its own transform, name and tag are members of its node. So commands on
    // own members test `node`, and commands on components or children test ByOverride.
    return e.overrides && (!e.node || e.instance);
}

// The entry of an object whose values and components a command may change: one written in
// this file, or one changed by an override; null with the reason.
const Entry* Overridable(EditSession& s, const std::vector<Entry>& entries, const std::string& path,
                         std::string& error) {
    // Entries that take an override are looked for first, because Editable would refuse them here.
    // A null `o` skips that search, and `error` holds Find's reason.
    SceneObject* o = s.Find(path, &error);
    for (const Entry& e : entries) {
        if (o && e.object == o && ByOverride(e))
            return &e;
    }
    return o ? Editable(s, entries, path, error, false) : nullptr;
}

std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

// The component's own level below its object: the n-th of its type there.
OverrideLevel ComponentLevel(const Component& c) {
    // Counts exact type names, not derived types as FindComponent does: after two Lights and a
    // component derived from Light, a third Light gets nth 2.
    size_t nth = 0;
    for (const auto& each : c.Owner().Components()) {
        if (each.get() == &c)
            break;
        nth += std::string_view(each->TypeName()) == c.TypeName() ? 1 : 0;
    }
    return {OverrideLevel::Kind::Component, c.TypeName(), nth};
}

// A scene event's listeners as the file writes them.
ojson ListenersOf(const Document& d, const Component& c, const FieldInfo& f) {
    return SceneWriter(*d.build.scene, d.build.data, *c.GetEngine().Registry()).Field(c, f);
}

// Sets member `key` of the override at `below` under the entry's object in `text`.
bool OverrideText(const Document& d, const Entry& e, const std::vector<OverrideLevel>& below,
                  const std::string& key, const ojson& value, std::string& text, std::string& error) {
    // The override's pointer is taken from `d`, while `text` may already hold earlier overrides of
    // the same command. `below` is appended to the levels that lead from the instance to the
    // object; an empty `below` means the object itself.
    std::vector<OverrideLevel> levels = d.bases->LevelsOf(*e.object);
    levels.insert(levels.end(), below.begin(), below.end());
    return SetOverride(text, PointerWithin(d.root, *e.overrides), levels, key, value, error);
}

}  // namespace

namespace {

EditResult SetTransformMember(EditSession& s, const Document& d, const std::string& path,
                              const std::string& key, const ojson& value,
                              const std::function<EditResult(std::string)>& commit) {
    std::string error;
    const Entry* e = Overridable(s, d.entries, path, error);
    if (!e)
        return Refused(error);
    // An object an instance copies has no node to patch, so the member goes under "transform" in
    // the override; an instance's own transform has a node and is patched below.
    if (!e->node) {
        std::string text = s.Text();
        if (!OverrideText(d, *e, {{OverrideLevel::Kind::Member, "transform", 0}}, key, value, text, error))
            return Refused(error);
        return commit(std::move(text));
    }
    const std::string& t = s.Text();
    const JsonNode* transform = e->node->Find("transform");
    // A transform already written gets one member changed and its other members keep their text.
    // Without one, a whole "transform" object is written that holds just this key.
    st::Patch edit = transform && transform->IsObject()
                         ? st::SetMember(t, *transform, key, value)
                         : st::SetMemberText(t, *e->node, "transform",
                                             "{" + ojson(key).dump() + ": " + st::Format(value, "") + "}");
    return commit(st::Apply(t, {edit}));
}

}  // namespace

EditResult EditSession::SetPosition(const std::string& object, const Vec3& position) {
    return SetTransformMember(*this, *impl_->doc, object, "position", Vector(position),
                              [this](std::string t) { return Commit(std::move(t)); });
}

EditResult EditSession::SetRotation(const std::string& object, const Vec3& eulerDegrees) {
    return SetTransformMember(*this, *impl_->doc, object, "rotation", Vector(eulerDegrees),
                              [this](std::string t) { return Commit(std::move(t)); });
}

EditResult EditSession::SetScale(const std::string& object, const Vec3& scale) {
    return SetTransformMember(*this, *impl_->doc, object, "scale", Vector(scale),
                              [this](std::string t) { return Commit(std::move(t)); });
}

EditResult EditSession::Rename(const std::string& object, const std::string& name) {
    std::string error;
    const Entry* e = Overridable(*this, impl_->doc->entries, object, error);
    if (!e)
        return Refused(error);
    // '/' separates the segments of a path, so Find could never reach a name holding it; an empty
    // name would leave an empty segment in the path.
    if (name.empty() || name.find('/') != std::string::npos)
        return Refused("a name must not be empty or hold '/'");
    if (!e->node) {
        // A child an instance copies keeps the name its file gives it in the override.
        std::string text = text_;
        if (!OverrideText(*impl_->doc, *e, {}, "rename", name, text, error))
            return Refused(error);
        return Commit(std::move(text));
    }
    return Commit(st::Apply(text_, {st::SetMember(text_, *e->node, "name", name)}));
}

// An object moved under one an instance copies becomes a child the instance adds: its text
// leaves its list, an entry is made for it among the override's children (after as many of
// its name as are there, so that it changes none), and its text takes that entry's place.
EditResult EditSession::ReparentIntoInstance(const void* moving, const std::string& newParent) {
    // `moving` is an Entry of the current document, passed untyped. It stays valid through the
    // whole function, because the document built here is separate and only Commit at the end
    // replaces the current one.
    const Entry& e = *static_cast<const Entry*>(moving);
    const std::string moved(st::ValueText(text_, *e.node));
    const std::string from = textpatch::IndentAt(text_, e.node->offset);
    const std::string name = e.object->Name();
    std::string text = st::Apply(text_, {st::RemoveElement(text_, *e.holder->Find(e.key), e.index)});
    // Removing the object first shows whether the rest still loads, and gives a text whose
    // override can be counted without it. The second document is needed for that: offsets and
    // entries of the current one describe the text before the removal.
    std::unique_ptr<Document> without = BuildDocument(impl_->engine, text, path_.string());
    if (!without->build.Ok())
        return Refused("cannot move it: the scene would not load without it there:\n  " +
                       FormatProblem(without->build.problems.front()));
    const Entry* parent = nullptr;
    for (const Entry& each : without->entries) {
        if (ByOverride(each) && PathOf(*each.object) == newParent)
            parent = &each;
    }
    if (!parent)
        return Refused("no object is at " + Quoted(newParent));
    const Transform& own = without->bases->BaseOf(*parent->object)->GetTransform();
    const auto& kids = parent->object->GetTransform().Children();
    // Children from the instanced file come first and are counted under the name that file gives
    // them, the ones after them under their present name. If the file gives "Lid", renamed here to
    // "Top", and the instance adds another "Lid", both count and a moved "Lid" gets nth 2.
    size_t nth = 0;
    for (size_t i = 0; i < kids.size(); ++i)
        nth += (i < own.ChildCount() ? own.Child(i)->Owner().Name() : kids[i]->Owner().Name()) == name;
    std::vector<OverrideLevel> levels = without->bases->LevelsOf(*parent->object);
    levels.push_back({OverrideLevel::Kind::Child, name, nth});
    const std::string instance = PointerWithin(without->root, *parent->overrides);
    std::string error;
    // An empty key with a null value makes the entry itself and sets no member in it.
    if (!SetOverride(text, instance, levels, "", nullptr, error))
        return Refused(error);
    // The text is parsed once more to learn the offset at which the new entry landed.
    JsonNode root;
    std::vector<JsonProblem> problems;
    const JsonNode* node =
        ParseJson(text, scenebuild::kSceneLimits, root, problems) ? NodeAtPointer(root, instance) : nullptr;
    const JsonNode* entry = node ? FindOverride(*node, levels) : nullptr;
    if (!entry)
        return Refused("the override for " + Quoted(name) + " could not be made");
    // The new entry is replaced whole by the object's text, shifted from its old indentation to
    // the entry's.
    const size_t end = textpatch::ValueEnd(text, entry->offset);
    return Commit(st::Apply(text, {{entry->offset, end - entry->offset,
                                    st::Reindent(moved, from, textpatch::IndentAt(text, entry->offset))}}));
}

EditResult EditSession::Reparent(const std::string& object, const std::string& newParent) {
    std::string error;
    const Entry* e = Editable(*this, impl_->doc->entries, object, error, true);
    if (!e)
        return Refused(error);
    if (!e->holder)
        return Refused("the object of a prefab file has no parent to change");
    const JsonNode* target = &impl_->doc->root;
    std::string key = e->object->IsTemplate() ? "templates" : "objects";
    if (!newParent.empty()) {
        const Entry* p = Overridable(*this, impl_->doc->entries, newParent, error);
        if (!p)
            return Refused(error);
        // Walks from the new parent up to the root, starting with the parent itself, so both a
        // move under itself and a move under a descendant meet the object.
        for (const SceneObject* o = p->object; o; o = o->Parent()) {
            if (o == e->object)
                return Refused("cannot move " + Quoted(object) + " under itself or its own children");
        }
        if (ByOverride(*p))
            return ReparentIntoInstance(e, newParent);
        target = p->node;
        key = "children";
    }
    // The same holder and the same list: the move would only send the object to the end of the
    // list it is in.
    if (target == e->holder && key == e->key)
        return Refused(Quoted(object) + " is already there");
    const std::string moved =
        st::Reindent(st::ValueText(text_, *e->node), textpatch::IndentAt(text_, e->node->offset),
                     st::ElementIndent(text_, *target, key));
    const JsonNode& list = *e->holder->Find(e->key);
    // Both patches hold offsets in the same text_, so they are applied in one call; applying the
    // removal alone first could shift the place for the addition.
    return Commit(st::Apply(text_, {st::RemoveElement(text_, list, e->index),
                                    st::AppendElementText(text_, *target, key, {moved})}));
}

EditResult EditSession::Duplicate(const std::string& object) {
    std::string error;
    const Entry* e = Editable(*this, impl_->doc->entries, object, error, true);
    if (!e)
        return Refused(error);
    if (!e->holder)
        return Refused("the object of a prefab file cannot be duplicated in it");
    // The copy's name is the first "Name (n)" that no sibling has.
    const SceneObject* parent = e->object->Parent();
    // "Room/Chest" gives "Room/", slash kept, so that a name can be put straight after it; a root
    // gives an empty prefix.
    const std::string parentPath = parent ? object.substr(0, object.rfind('/') + 1) : std::string();
    auto taken = [&](const std::string& name) {
        std::string ignored;
        // Two siblings sharing the name make Find return null too, so its message is what tells
        // that case from a free name. The test depends on the wording of Find's "more than one
        // object" text.
        return Find(parentPath + name, &ignored) != nullptr || ignored.rfind("more than one", 0) == 0;
    };
    std::string name;
    // `name` is empty only before the first round, which forces a first try with 2: "Chest"
    // becomes "Chest (2)". The number is put after the full present name, so a copy of "Chest (2)"
    // is "Chest (2) (2)".
    for (int n = 2; name.empty() || taken(name); ++n)
        name = e->object->Name() + " (" + std::to_string(n) + ")";
    // The copy carries new ids, and its references into the tree name the copy.
    st::CopyNames names{object, parentPath + name, {}};
    std::vector<std::string> ids = st::AllIds(impl_->doc->root);
    for (const std::string& id : st::IdsIn(*e->node)) {
        // Each new id joins `ids` before the next is chosen, so two ids of the tree cannot get the
        // same new one. In a document with just the ids "a" and "a-2", both in the tree, "a"
        // becomes "a-3" and "a-2" becomes "a-2-2".
        ids.push_back(st::FreshId(id, ids));
        names.ids.emplace(id, ids.back());
    }
    std::string copy(st::ValueText(text_, *e->node));
    std::vector<st::Patch> patches = st::RepointCopy(text_, *e->node, *impl_->engine.Registry(), names,
                                                     ListenerArguments(impl_->doc->entries));
    patches.push_back(st::SetMember(text_, *e->node, "name", name));
    // The offsets count from the start of the file, but `copy` starts at the node: for a node at
    // 100, a patch at 130 becomes 30.
    for (st::Patch& p : patches)
        p.offset -= e->node->offset;
    copy = st::Apply(copy, std::move(patches));
    const std::string laidOut = st::Reindent(copy, textpatch::IndentAt(text_, e->node->offset),
                                             st::ElementIndent(text_, *e->holder, e->key));
    return Commit(st::Apply(text_, {st::AppendElementText(text_, *e->holder, e->key, {laidOut})}));
}

EditResult EditSession::AddObject(const std::string& parent, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return Refused("a name must not be empty or hold '/'");
    const JsonNode* holder = &impl_->doc->root;
    std::string key = "objects";
    if (!parent.empty()) {
        std::string error;
        const Entry* p = Overridable(*this, impl_->doc->entries, parent, error);
        if (!p)
            return Refused(error);
        if (ByOverride(*p)) {
            // A child the instance adds: the entry after as many of that name as the object
            // has (those its instanced file gives by the name the file gives them).
            const Transform& own = impl_->doc->bases->BaseOf(*p->object)->GetTransform();
            const auto& kids = p->object->GetTransform().Children();
            // Counted as in ReparentIntoInstance: a copied child by its file's name, an added one
            // by its own. One child of that name already there gives nth 1, so the new entry does
            // not fall on it.
            size_t nth = 0;
            for (size_t i = 0; i < kids.size(); ++i)
                nth +=
                    (i < own.ChildCount() ? own.Child(i)->Owner().Name() : kids[i]->Owner().Name()) == name;
            std::string text = text_;
            if (!OverrideText(*impl_->doc, *p, {{OverrideLevel::Kind::Child, name, nth}}, "", nullptr, text,
                              error))
                return Refused(error);
            return Commit(std::move(text));
        }
        holder = p->node;
        key = "children";
    } else if (impl_->doc->root.Find("object")) {
        return Refused("a prefab file holds one object: add the new one under it");
    }
    const std::string object = "{\"name\": " + ojson(name).dump() + "}";
    return Commit(st::Apply(text_, {st::AppendElementText(text_, *holder, key, {object})}));
}

EditResult EditSession::Delete(const std::string& object) {
    std::string error;
    const Entry* e = Editable(*this, impl_->doc->entries, object, error, true);
    if (!e)
        return Refused(error);
    if (!e->holder)
        return Refused("the object of a prefab file cannot be deleted from it");
    // The element goes with its whole text, children and components included. References to it
    // elsewhere in the file are not touched here; Commit's build decides whether the scene still
    // loads.
    return Commit(st::Apply(text_, {st::RemoveElement(text_, *e->holder->Find(e->key), e->index)}));
}

namespace {

// The component `which` names on the object, with its place among all of them in `index`;
// null with the reason in `error` when there is none.
Component* FindComponent(const SceneObject& o, const std::string& path, const TypeRegistry& registry,
                         const ComponentRef& which, size_t* index, std::string* error) {
    // An index counts the components that are of the type or derive from it: for index 1 of Base
    // on an object with Derived, Other, Base, the result is the last and `*index` is 2. `*index`
    // is the place in the object's whole list, which is what a patch of the "components" array
    // needs.
    size_t count = 0;
    for (size_t i = 0; i < o.Components().size(); ++i) {
        if (!registry.IsA(o.Components()[i]->TypeName(), which.type))
            continue;
        if (count++ == which.index) {
            if (index)
                *index = i;
            return o.Components()[i].get();
        }
    }
    // Here `count` is the number of matches in all, so the message can tell an absent type from an
    // index too high; with two matches it says "0 to 1".
    if (error) {
        const std::string type = EscapeText(which.type);
        if (count == 0)
            *error = Quoted(path) + " has no " + type;
        else
            *error = Quoted(path) + " has " + std::to_string(count) + " " + type +
                     (count == 1 ? " component: index " : " components: index ") +
                     std::to_string(which.index) + " is out of range (" +
                     (count == 1 ? std::string("only 0") : "0 to " + std::to_string(count - 1)) + ")";
    }
    return nullptr;
}

}  // namespace

EditResult EditSession::AddComponent(const std::string& object, const std::string& type) {
    std::string error;
    const Entry* e = Overridable(*this, impl_->doc->entries, object, error);
    if (!e)
        return Refused(error);
    const TypeRegistry& registry = *impl_->engine.Registry();
    const TypeInfo* info = registry.Find(type);
    if (!info) {
        std::vector<std::string> names;
        for (const TypeInfo* t : registry.Types())
            names.push_back(t->name);
        return Refused("there is no component type " + Quoted(type) + DidYouMean(type, names));
    }
    if (!info->create)
        return Refused(type + " cannot be added: it is a base of other types, not a component of its own");
    if (ByOverride(*e)) {
        // An entry after as many of the type as the object has, then one for each component
        // it needs and the object lacks, as the object built with the first has them.
        size_t nth = 0;
        // Two of the type already there give nth 2, a level no existing component has, so a new
        // entry is made instead of one being changed.
        for (const auto& c : e->object->Components())
            nth += std::string_view(c->TypeName()) == type ? 1 : 0;
        std::string text = text_;
        if (!OverrideText(*impl_->doc, *e, {{OverrideLevel::Kind::Component, type, nth}}, "", nullptr, text,
                          error))
            return Refused(error);
        std::unique_ptr<Document> trial = BuildDocument(impl_->engine, text, path_.string());
        std::vector<OverrideLevel> needed;
        // A trial that does not load adds nothing to `needed`; Commit then builds the same text
        // and refuses it with its problems.
        if (trial->build.Ok()) {
            for (const Entry& te : trial->entries) {
                // The new component is taken to be the last on its object in the trial scene, so
                // AddRequiredComponents is called for that one. It works on the trial's object;
                // only the levels it yields are carried into the text.
                if (te.object->Components().empty() || PathOf(*te.object) != PathOf(*e->object))
                    continue;
                for (Component* added : AddRequiredComponents(*te.object->Components().back()))
                    needed.push_back(ComponentLevel(*added));
                break;
            }
        }
        trial.reset();
        for (const OverrideLevel& level : needed) {
            if (!OverrideText(*impl_->doc, *e, {level}, "", nullptr, text, error))
                return Refused(error);
        }
        return Commit(std::move(text));
    }
    // The type, then what it needs and the object lacks (as check --fix adds them).
    auto element = [](std::string_view name) {
        return "{\"type\": " + ojson(std::string(name)).dump() + "}";
    };
    std::vector<std::string> elements{element(type)};
    const std::string trialText =
        st::Apply(text_, {st::AppendElementText(text_, *e->node, "components", elements)});
    std::unique_ptr<Document> trial = BuildDocument(impl_->engine, trialText, path_.string());
    if (trial->build.Ok()) {
        for (const Entry& te : trial->entries) {
            // The new element lies after the start of the object's node, so the node has the same
            // offset in both texts, and the offset can identify it.
            if (!te.node || te.node->offset != e->node->offset || te.object->Components().empty())
                continue;
            for (Component* added : AddRequiredComponents(*te.object->Components().back()))
                elements.push_back(element(added->TypeName()));
        }
    }
    trial.reset();
    return Commit(st::Apply(text_, {st::AppendElementText(text_, *e->node, "components", elements)}));
}

namespace {

// The entry of an instance's override that adds `c`, in the list that holds it; null with
// the reason when the instanced file gives the component (an override cannot take it away).
const JsonNode* AddedEntry(const Document& d, const Entry& e, const Component& c, const JsonNode*& list,
                           std::string& error) {
    // `own` counts the components of this exact type that the instanced file gives, and they come
    // first: with one Light from the file, the Light at nth 0 is refused and the one at nth 1 is
    // an addition. On success `list` is the array holding the returned entry, which
    // RemoveComponent uses to find its index.
    const OverrideLevel level = ComponentLevel(c);
    size_t own = 0;
    for (const auto& each : d.bases->BaseOf(*e.object)->Components())
        own += std::string_view(each->TypeName()) == c.TypeName() ? 1 : 0;
    const JsonNode* holder = FindOverride(*e.overrides, d.bases->LevelsOf(*e.object));
    const JsonNode* entry = holder ? FindOverride(*holder, {level}) : nullptr;
    list = holder ? holder->Find("components") : nullptr;
    if (level.nth < own || !entry || !list) {
        error = "cannot remove " + std::string(c.TypeName()) + " from " + Quoted(PathOf(*e.object)) +
                ": it comes from " + Quoted(e.instanceFile) +
                ", and an instance changes and adds to what it copies; disable it, or remove it there";
        return nullptr;
    }
    return entry;
}

}  // namespace

bool EditSession::CanRemoveComponent(const std::string& object, const ComponentRef& component,
                                     std::string* why) {
    // Runs the same checks as RemoveComponent without changing the text, so a window can ask
    // first. `c` is set to null when the override check fails, so that every refusal leaves by the
    // same way, with the first reason met.
    std::string error;
    const Entry* e = Overridable(*this, impl_->doc->entries, object, error);
    Component* c =
        e ? FindComponent(*e->object, object, *impl_->engine.Registry(), component, nullptr, &error)
          : nullptr;
    const JsonNode* list = nullptr;
    if (c && ByOverride(*e) && !AddedEntry(*impl_->doc, *e, *c, list, error))
        c = nullptr;
    if (c && CanRemove(*c, &error))
        return true;
    if (why)
        *why = error;
    return false;
}

std::string EditSession::InstanceFileOf(const SceneObject* o) const {
    const Entry* e = impl_->EntryOf(o);
    return e ? e->instanceFile : std::string();
}

EditResult EditSession::RemoveComponent(const std::string& object, const ComponentRef& component) {
    std::string error;
    const Entry* e = Overridable(*this, impl_->doc->entries, object, error);
    if (!e)
        return Refused(error);
    size_t index = 0;
    Component* c = FindComponent(*e->object, object, *impl_->engine.Registry(), component, &index, &error);
    if (!c)
        return Refused(error);
    std::string why;
    if (!CanRemove(*c, &why))
        return Refused(why);
    if (ByOverride(*e)) {
        // Only a component the instance adds goes, with its entry.
        const JsonNode* list = nullptr;
        const JsonNode* entry = AddedEntry(*impl_->doc, *e, *c, list, error);
        if (!entry)
            return Refused(error);
        // `entry` is an element of list->items, so subtracting the array's start gives its index;
        // the third element gives 2.
        return Commit(st::Apply(
            text_, {st::RemoveElement(text_, *list, static_cast<size_t>(entry - list->items.data()))}));
    }
    // The place found in the built object serves as the index in the file's array, since the two
    // run in the same order for an object written in full here.
    return Commit(st::Apply(text_, {st::RemoveElement(text_, *e->node->Find("components"), index)}));
}

namespace {

// The member of a field in a component's node: beside "type", or inside "fields".
const JsonNode* FieldHolder(const JsonNode& component, const std::string& name) {
    // A field written in neither place gets the component itself as holder, so a new value is put
    // beside "type". When it is in both, the top level wins.
    if (component.Find(name))
        return &component;
    if (const JsonNode* nested = component.Find("fields"); nested && nested->IsObject() && nested->Find(name))
        return nested;
    return &component;
}

}  // namespace

std::string EditSession::FindField(const std::string& object, const ComponentRef& component,
                                   const std::string& field, FieldTarget& out) {
    std::string error;
    const Entry* e = Overridable(*this, impl_->doc->entries, object, error);
    if (!e)
        return error;
    const TypeRegistry& registry = *impl_->engine.Registry();
    Component* c = FindComponent(*e->object, object, registry, component, &out.index, &error);
    if (!c)
        return error;
    const TypeInfo* info = registry.TypeOf(*c);
    const FieldInfo* f = info ? info->FindField(field) : nullptr;
    // "type" and "fields" are refused even when a field has that name: as members of the
    // component's node they mean its type and its nested values.
    if (!f || field == "type" || field == "fields") {
        std::vector<std::string> names;
        if (info) {
            for (const FieldInfo& each : info->fields)
                names.push_back(each.name);
        }
        return std::string(c->TypeName()) + " has no field " + Quoted(field) + DidYouMean(field, names);
    }
    // `out` is complete only when the result is empty; its entry and component lead into the
    // current document and hold until the next Commit, Undo or Redo.
    out.entry = e;
    out.component = c;
    out.field = f;
    return "";
}

std::string EditSession::FindEvent(const std::string& object, const ComponentRef& component,
                                   const std::string& event, FieldTarget& out, const JsonNode*& list) {
    if (std::string why = FindField(object, component, event, out); !why.empty())
        return why;
    if (out.field->kind != FieldKind::Event)
        return std::string(out.component->TypeName()) + "'s " + Quoted(event) + " is not a scene event";
    const Entry* e = static_cast<const Entry*>(out.entry);
    // `list` stays null in two cases that are no error: the component is changed by an override,
    // or the event has no array in the file.
    list = nullptr;
    if (ByOverride(*e))
        return "";  // the listeners of a copied component: ListenersOf
    const JsonNode* found = FieldHolder(e->node->Find("components")->items[out.index], event)->Find(event);
    list = found && found->IsArray() ? found : nullptr;
    return "";
}

EditResult EditSession::SetField(const std::string& object, const ComponentRef& component,
                                 const std::string& field, const ojson& value) {
    FieldTarget t;
    if (std::string why = FindField(object, component, field, t); !why.empty())
        return Refused(why);
    const Entry* e = static_cast<const Entry*>(t.entry);
    Component* c = t.component;
    const FieldInfo* f = t.field;
    const size_t index = t.index;
    if (f->readOnly)
        return Refused(std::string(c->TypeName()) + "'s " + Quoted(field) +
                       " is state, not set in a scene file");
    // A number is kept inside the field's authoring range, as the inspector keeps it.
    ojson written = value;
    std::string warning;
    // Values that are not numbers pass untouched, and the build in Commit decides whether the
    // scene loads with them.
    if (f->authoringRange && value.is_number()) {
        const double v = value.get<double>();
        const auto [lo, hi] = *f->authoringRange;
        // A range of 0 to 10 turns 12 into 10 and warns; a value on a bound is kept without a
        // warning. An Int field gets an integer, so the file holds 10 and not 10.0.
        if (v < lo || v > hi) {
            const double kept = std::clamp(v, lo, hi);
            written = f->kind == FieldKind::Int ? ojson(static_cast<int64_t>(kept)) : ojson(kept);
            warning = std::string(c->TypeName()) + " on " + Quoted(e->object->Name()) + ": " + Quoted(field) +
                      " is kept inside its authoring range " + RangeNumber(lo) + " to " + RangeNumber(hi) +
                      ": set to " + RangeNumber(kept) + ", not " + RangeNumber(v);
        }
    }
    std::string text = text_;
    if (ByOverride(*e)) {
        std::string error;
        if (!OverrideText(*impl_->doc, *e, {ComponentLevel(*c)}, field, written, text, error))
            return Refused(error);
    } else {
        const JsonNode& node = e->node->Find("components")->items[index];
        text = st::Apply(text_, {st::SetMember(text_, *FieldHolder(node, field), field, written)});
    }
    // The warning text is made before this call, because `e` and `c` may belong to a replaced
    // document after it.
    EditResult result = Commit(std::move(text));
    if (result && !warning.empty())
        result.warnings.insert(result.warnings.begin(), warning);
    return result;
}

EditResult EditSession::WireEvent(const std::string& object, const ComponentRef& component,
                                  const std::string& event, const std::string& target,
                                  const std::string& operation, const ojson& argument) {
    // Target and operation are not looked up here: they go into the text as given, and the build
    // in Commit decides.
    FieldTarget t;
    const JsonNode* list = nullptr;
    if (std::string why = FindEvent(object, component, event, t, list); !why.empty())
        return Refused(why);
    const Entry* e = static_cast<const Entry*>(t.entry);
    const size_t index = t.index;
    if (ByOverride(*e)) {
        // An override of a scene event is its whole list: the listeners it has, then this one.
        ojson listeners = ListenersOf(*impl_->doc, *t.component, *t.field);
        ojson added{{"target", target}, {"operation", operation}};
        if (!argument.is_null())
            added["argument"] = argument;
        listeners.push_back(std::move(added));
        std::string text = text_;
        std::string error;
        if (!OverrideText(*impl_->doc, *e, {ComponentLevel(*t.component)}, event, listeners, text, error))
            return Refused(error);
        return Commit(std::move(text));
    }
    std::string listener =
        "{\"target\": " + ojson(target).dump() + ", \"operation\": " + ojson(operation).dump();
    if (!argument.is_null())
        listener += ", \"argument\": " + argument.dump();
    listener += "}";
    const JsonNode& node = e->node->Find("components")->items[index];
    return Commit(
        st::Apply(text_, {st::AppendElementText(text_, *FieldHolder(node, event), event, {listener})}));
}

bool EditSession::Undo() {
    if (undo_.empty())
        return false;
    const TextChange& change = undo_.back();
    // The step holds the differing middle only: `after` is found at `offset` in the present text
    // and gives way to `before`. This is right only while steps are undone strictly last first, as
    // each offset counts in the text its step produced.
    text_.replace(change.offset, change.after.size(), change.before);
    // `change` refers to this same element, so it must not be used after the move.
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    // The document is rebuilt without Commit: this text was current once before, the edit-time
    // steps are not to run on it again, and Commit would clear the redo list.
    impl_->doc = BuildDocument(impl_->engine, text_, path_.string());
    ++changes_;
    return true;
}

bool EditSession::Redo() {
    if (redo_.empty())
        return false;
    // The mirror of Undo: `before` stands at the offset and `after` takes its place. The step goes
    // back on undo_ directly, without Commit's limit; it came from there, so the history cannot
    // outgrow it.
    const TextChange& change = redo_.back();
    text_.replace(change.offset, change.before.size(), change.after);
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    impl_->doc = BuildDocument(impl_->engine, text_, path_.string());
    ++changes_;
    return true;
}

std::string EditSession::Save(const SceneFileReplacer& replace) {
    // The replacer gets the stamp of the last read or save, and a reason it returns ends the save
    // with savedText_ and the stamp as they were.
    if (std::string why = replace(path_, text_, impl_->stamp); !why.empty())
        return "cannot save " + path_.string() + ": " + why;
    savedText_ = text_;
    // The next save must find the file as this one left it.
    const FileReadResult written = ReadFileBounded(path_, {.maxBytes = kMaxSceneFileBytes});
    // If the file cannot be read back, or its text is not the one just written, the stamp of other
    // content must not be taken for this session's, so it is set to an empty one.
    impl_->stamp = written.Ok() && written.text == text_ ? written.stamp : FileStamp{};
    return "";
}

// ---- an object's own members ------------------------------------------------------------

std::string EditSession::WhyNotEditable(const std::string& path, bool components) {
    // `components` asks about changing components and children; without it an instance written
    // here passes, as it can be moved or deleted whole. The result is empty when the command may
    // go ahead.
    std::string error;
    // An object an instance copies takes the commands an override can write.
    if (const Entry* e = Overridable(*this, impl_->doc->entries, path, error); e && ByOverride(*e))
        return "";
    return Editable(*this, impl_->doc->entries, path, error, !components) ? std::string() : error;
}

EditResult EditSession::SetObjectMember(const std::string& object, const std::string& key, const ojson& value,
                                        const ojson& standard) {
    std::string error;
    const Entry* e = Overridable(*this, impl_->doc->entries, object, error);
    if (!e)
        return Refused(error);
    if (!e->node) {
        std::string text = text_;
        if (!OverrideText(*impl_->doc, *e, {}, key, value, text, error))
            return Refused(error);
        return Commit(std::move(text));
    }
    // Absent means the standard value: nothing to write (at an instance it means the
    // instanced file's value, which the override replaces).
    if (!e->node->Find(key) && value == standard && !e->instance)
        return Commit(text_);
    // The members' usual order: name, id, tag, layer, active, then the rest.
    static const std::vector<std::string> kBefore[] = {
        {"instance", "object", "name", "rename", "id"},
        {"instance", "object", "name", "rename", "id", "tag"},
        {"instance", "object", "name", "rename", "id", "tag", "layer"},
    };
    // The list gives the members that should stand before the new one: "tag" goes after the name
    // and id, "layer" also after the tag, and "active" after those; a key not named here is
    // ordered like "active".
    const size_t order = key == "tag" ? 0 : key == "layer" ? 1 : 2;
    return Commit(st::Apply(
        text_, {st::SetMemberTextAfter(text_, *e->node, key, st::Format(value, ""), kBefore[order])}));
}

EditResult EditSession::SetTag(const std::string& object, const std::string& tag) {
    const std::vector<std::string>& tags = impl_->engine.settings.tags;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end())
        return Refused("unknown tag " + Quoted(tag) + DidYouMean(tag, tags) +
                       " (tags are listed in the project settings)");
    return SetObjectMember(object, "tag", tag, "Untagged");
}

EditResult EditSession::SetLayer(const std::string& object, const std::string& layer) {
    const ProjectSettings& settings = impl_->engine.settings;
    // An empty name is refused before the lookup; layerNames can hold empty entries, which are
    // also left out of the suggestions.
    if (layer.empty() || settings.LayerByName(layer) < 0) {
        std::vector<std::string> names;
        for (const std::string& name : settings.layerNames) {
            if (!name.empty())
                names.push_back(name);
        }
        return Refused("unknown layer " + Quoted(layer) + DidYouMean(layer, names) +
                       " (layers are named in the project settings)");
    }
    // An absent layer means the first one, so its name is the standard here, and the number 0 in
    // the overload below.
    return SetObjectMember(object, "layer", layer, settings.layerNames[0]);
}

EditResult EditSession::SetLayer(const std::string& object, int layer) {
    if (layer < 0 || layer > 31)
        return Refused("a layer is a number from 0 to 31, not " + std::to_string(layer));
    return SetObjectMember(object, "layer", layer, 0);
}

EditResult EditSession::SetActive(const std::string& object, bool active) {
    return SetObjectMember(object, "active", active, true);
}

// ---- removing listeners -----------------------------------------------------------------

std::vector<ListenerSummary> EditSession::Listeners(const std::string& object, const ComponentRef& component,
                                                    const std::string& event, std::string* error) {
    FieldTarget t;
    const JsonNode* list = nullptr;
    if (std::string why = FindEvent(object, component, event, t, list); !why.empty()) {
        if (error)
            *error = why;
        return {};
    }
    std::vector<ListenerSummary> out;
    if (ByOverride(*static_cast<const Entry*>(t.entry))) {
        // An instance's component: its listeners as the file would write them.
        for (const ojson& l : ListenersOf(*impl_->doc, *t.component, *t.field)) {
            ListenerSummary s;
            s.target = l.value("target", "");
            s.operation = l.value("operation", "");
            // The argument is given as JSON text in both branches, so a string argument keeps its
            // quotes and can be told from a number.
            if (l.contains("argument"))
                s.argument = l["argument"].dump();
            s.dynamic = l.value("dynamic", false);
            out.push_back(std::move(s));
        }
        return out;
    }
    if (!list)
        return out;
    for (const JsonNode& l : list->items) {
        ListenerSummary s;
        // A member that is absent or not a string reads as empty, so a half-written listener is
        // still listed and keeps its index for RemoveListener.
        auto text = [&l](const char* key) {
            const JsonNode* n = l.Find(key);
            return n && n->IsString() ? n->text : std::string();
        };
        s.target = text("target");
        s.operation = text("operation");
        if (const JsonNode* argument = l.Find("argument"))
            s.argument = std::string(st::ValueText(text_, *argument));
        const JsonNode* dynamic = l.Find("dynamic");
        s.dynamic = dynamic && dynamic->IsBool() && dynamic->boolean;
        out.push_back(std::move(s));
    }
    return out;
}

EditResult EditSession::RemoveListener(const std::string& object, const ComponentRef& component,
                                       const std::string& event, size_t index) {
    FieldTarget t;
    const JsonNode* list = nullptr;
    if (std::string why = FindEvent(object, component, event, t, list); !why.empty())
        return Refused(why);
    const Entry* e = static_cast<const Entry*>(t.entry);
    ojson listeners;
    if (ByOverride(*e))
        listeners = ListenersOf(*impl_->doc, *t.component, *t.field);
    // The index counts in the list the file would write: for an override the writer's listeners,
    // else the array as parsed, else nothing. With a count of 0 every index is refused.
    const size_t count = ByOverride(*e) ? listeners.size() : list ? list->items.size() : 0;
    if (index >= count) {
        return Refused(
            std::string(t.component->TypeName()) + "'s " + Quoted(event) + " on " + Quoted(object) + " has " +
            (count == 0 ? std::string("no listeners")
             : count == 1
                 ? std::string("1 listener (index 0)")
                 : std::to_string(count) + " listeners (index 0 to " + std::to_string(count - 1) + ")") +
            ": there is no listener " + std::to_string(index));
    }
    if (ByOverride(*e)) {
        listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(index));
        std::string text = text_;
        std::string error;
        if (!OverrideText(*impl_->doc, *e, {ComponentLevel(*t.component)}, event, listeners, text, error))
            return Refused(error);
        return Commit(std::move(text));
    }
    return Commit(st::Apply(text_, {st::RemoveElement(text_, *list, index)}));
}

EditResult EditSession::RemoveListener(const std::string& object, const ComponentRef& component,
                                       const std::string& event, const std::string& target,
                                       const std::string& operation) {
    FieldTarget t;
    const JsonNode* list = nullptr;
    if (std::string why = FindEvent(object, component, event, t, list); !why.empty())
        return Refused(why);
    // The target as WireEvent names it: an object path, with ":Type" for a component.
    const size_t colon = target.rfind(':');
    const std::string targetPath = colon == std::string::npos ? target : target.substr(0, colon);
    std::string error;
    SceneObject* targetObject = nullptr;
    if (targetPath.rfind('#', 0) == 0) {
        for (const auto& [o, id] : impl_->doc->build.data.objectIds) {
            if (id == targetPath.substr(1))
                targetObject = const_cast<SceneObject*>(o);
        }
        error = "no object has the id " + Quoted(targetPath.substr(1));
    } else {
        targetObject = Find(targetPath, &error);
    }
    if (!targetObject)
        return Refused("the target: " + error);
    const TypeRegistry& registry = *impl_->engine.Registry();
    Component* targetComponent = nullptr;
    if (colon != std::string::npos) {
        targetComponent = FindComponent(*targetObject, targetPath, registry,
                                        ComponentRef(target.substr(colon + 1)), nullptr, &error);
        if (!targetComponent)
            return Refused("the target: " + error);
    }
    const auto* built = static_cast<const SceneEventBase*>(t.field->address(t.component));
    std::vector<size_t> matches;
    const auto& listeners = built->PersistentListeners();
    for (size_t i = 0; i < listeners.size(); ++i) {
        const PersistentListener& l = listeners[i];
        EngineObject* on = l.target.TryGetBase();
        // Without a type a listener counts when it calls the object itself or any component on it;
        // with a type only that one component counts. So "Room/Door" can match more listeners than
        // "Room/Door:Hinge".
        const bool sameTarget =
            targetComponent ? on == targetComponent
                            : on == targetObject || (dynamic_cast<Component*>(on) &&
                                                     &static_cast<Component*>(on)->Owner() == targetObject);
        if (sameTarget && l.operation && l.operation->name == operation)
            matches.push_back(i);
    }
    const std::string where =
        std::string(t.component->TypeName()) + "'s " + Quoted(event) + " on " + Quoted(object);
    if (matches.empty())
        return Refused(where + " has no listener that calls " + Quoted(operation) + " on " + Quoted(target));
    // Two equal calls cannot be told apart by target and operation, so nothing is removed and the
    // message lists their indexes, such as "0, 2".
    if (matches.size() > 1) {
        std::string which;
        for (size_t i : matches)
            which += (which.empty() ? "" : ", ") + std::to_string(i);
        return Refused(where + " has " + std::to_string(matches.size()) + " listeners that call " +
                       Quoted(operation) + " on " + Quoted(target) + " (" + which +
                       "): remove one by its index");
    }
    // The index found in the built event is used in the file's list, which relies on both keeping
    // the same order; the other overload does the range check and the edit.
    return RemoveListener(object, component, event, matches[0]);
}

}  // namespace keyhole
